/*
 * Lists a vault's CSS snippets and a project's own stylesheets, and makes the snippets folder on
 * request. The three calls first pass their root folders through vault::resolve_in_project and
 * stop if that fails. snippets_dir is the one that creates folders; the two listings pass over
 * entries they cannot use and answer with what is left.
 */
#include "content/styles.hpp"

#include "lib/try.hpp"
#include "files/file_bytes.hpp"
#include "vault/dir_entries.hpp"
#include "vault/file_kinds.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "text/utf8_text.hpp"
#include "files/error_text.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace velk::content {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_stylesheets = 40;
// The src folder itself is depth 0, so folders are read at depths 0 to 6, down to six levels below
// src.
constexpr std::size_t max_stylesheet_depth = 7;
constexpr std::array<std::string_view, 5> stylesheet_extensions { ".css", ".scss", ".less", ".pcss", ".postcss" };

// A snippet is small by nature; the cap only keeps a huge file from being sent to the page whole.
constexpr std::size_t max_snippet_bytes = 16 * 1024 * 1024;

// Walks depth first and appends to found, which all levels share, so the cap of 40 holds for the
// whole tree and not per folder. An entry typed as a link is neither Folder nor File and is passed
// over.
void collect_stylesheets(std::string const& folder, fs::path const& vault_root, std::vector<std::string>& found, std::size_t depth)
{
    if (depth >= max_stylesheet_depth || found.size() >= max_stylesheets)
        return;
    auto entries = vault::read_dir_entries(folder);
    // Sorting keeps the choice of files that fit under the cap independent of the order in which
    // the directory is read.
    std::ranges::sort(entries, {}, &vault::DirEntry::name);
    for (auto const& entry : entries) {
        if (found.size() >= max_stylesheets)
            return;
        auto const path = vault::join_name(folder, entry.name);
        if (entry.type == vault::EntryType::Folder) {
            if (vault::is_skipped_dir(entry.name, false))
                continue;
            // Leaves out the vault when it lies under src. The paths are compared whole, so
            // vault_root must itself be canonical to match; a folder that cannot be canonicalized
            // is still walked.
            std::error_code error;
            auto const canonical = fs::canonical(path, error);
            if (!error && canonical == vault_root)
                continue;
            collect_stylesheets(path, vault_root, found, depth + 1);
        } else if (entry.type == vault::EntryType::File) {
            auto const lower = text::ascii_lower(entry.name);
            if (std::ranges::any_of(stylesheet_extensions, [&](std::string_view extension) { return lower.ends_with(extension); }))
                found.push_back(text::lossy_utf8(path));
        }
    }
}

}

void to_json(nlohmann::json& json, CssSnippet const& snippet)
{
    json = nlohmann::json::object();
    json["name"] = snippet.name;
    json["path"] = snippet.path;
    json["css"] = snippet.css;
    json["enabled"] = snippet.enabled;
}

std::expected<std::string, std::string> snippets_dir(fs::path const& vault)
{
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    auto const folder = root / ".velk" / "snippets";
    // A ".velk" that is a link must not make Velk create folders outside the vault.
    auto const planned = VELK_TRY(vault::canonicalize_lenient(folder));
    if (!vault::is_within(vault::path_key(planned), vault::path_key(root)))
        return std::unexpected("path escapes vault");
    std::error_code error;
    // A folder that already exists is no error, so repeated calls give the same path.
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected(files::system_error_text(error));
    return vault::path_text(folder);
}

std::expected<std::vector<CssSnippet>, std::string> list_css_snippets(fs::path const& vault, std::map<std::string, bool> const& overrides)
{
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    auto const folder = (root / ".velk" / "snippets").native();
    std::vector<CssSnippet> snippets;
    for (auto const& entry : vault::read_dir_entries(folder)) {
        // "a.b.css" has the stem "a.b"; ".css" alone has no name and is skipped, as is "a.CSS",
        // since the match is case-sensitive.
        auto const dot = entry.name.rfind('.');
        if (dot == std::string::npos || dot == 0 || entry.name.substr(dot) != ".css")
            continue;
        auto const stem = entry.name.substr(0, dot);
        // The stem becomes the name in the JSON answer, and JSON text must be UTF-8.
        if (!text::is_valid_utf8(stem))
            continue;
        auto const path = vault::join_name(folder, entry.name);
        // A snippet that is a link is read only when it stays inside the open project.
        if (entry.type == vault::EntryType::Link) {
            std::error_code error;
            auto const target = fs::canonical(path, error);
            if (error || !vault::is_in_project(target))
                continue;
        }
        auto css = files::read_file_bytes(path, max_snippet_bytes);
        if (!css || !text::is_valid_utf8(*css))
            continue;
        // A snippet with no entry in overrides is off.
        auto const enabled = overrides.find(stem);
        snippets.push_back(CssSnippet { stem, text::lossy_utf8(path), std::move(*css), enabled != overrides.end() && enabled->second });
    }
    // Names that differ only in case compare equal and keep the order in which they were read.
    std::ranges::stable_sort(snippets, {}, [](CssSnippet const& snippet) { return text::unicode_lower(snippet.name); });
    return snippets;
}

std::expected<std::vector<std::string>, std::string> list_stylesheets(fs::path const& vault, fs::path const& project_root)
{
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    auto const project = VELK_TRY(vault::resolve_in_project(project_root));
    std::vector<std::string> found;
    collect_stylesheets((project / "src").native(), root, found, 0);
    return found;
}

}
