/*
 * Picks the folder that holds a site's notes by trying candidates in turn and returning the first
 * that fits, so the order of the checks is itself the rule. resolve_content_root canonicalises the
 * picked folder and hands it back as it is when it holds no Astro configuration. Otherwise
 * loader_bases reads folder names from the comment-stripped content configuration,
 * loader_bases_home reduces them to a shared parent, and has_notes looks on disk for a note to
 * confirm a candidate. No state is kept between calls.
 */
#include "astro/content_root.hpp"

#include "astro/module_resolution.hpp"
#include "astro/scanners.hpp"
#include "files/read_text.hpp"
#include "text/utf8_text.hpp"
#include "vault/file_kinds.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <system_error>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

// Listed in order of preference: the lookup stops at the first entry that qualifies.
constexpr std::array<std::string_view, 5> content_root_fallbacks { "src/content", "content", "src/data",
    "src/pages/posts", "src/pages/blog" };

// The error_code overload keeps a missing or unreadable path from throwing; it counts as no
// folder.
bool is_folder(fs::path const& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// Brings the spellings of one folder to a single form, so duplicates compare equal: "./src/notes/"
// and "/src/notes" both become "src/notes". Backslashes are turned first because the later steps
// look for "/" alone. A value of slashes only ends up empty.
std::string normalize_base(std::string value)
{
    std::ranges::replace(value, '\\', '/');
    while (value.starts_with("./"))
        value.erase(0, 2);
    while (value.starts_with('/'))
        value.erase(0, 1);
    while (value.ends_with('/'))
        value.pop_back();
    return value;
}

// The parts are views into `path`, whose text must outlive them. There is at least one part, even
// for an empty path, which is what makes the pop_back in loader_bases_home valid.
std::vector<std::string_view> segments(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto const slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

}

// Stops at the first note found. Depth 0 looks at the direct files alone, and because the depth
// falls with each level, a folder link that leads back to its parent cannot recurse forever. An
// unreadable folder counts as one without notes.
bool has_notes(fs::path const& folder, int depth)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return false;
        auto const name = it->path().filename().string();
        std::error_code kind_error;
        if (it->is_directory(kind_error)) {
            if (depth > 0 && !name.starts_with('.') && !name.starts_with('_') && !vault::is_note_walk_skipped_dir(name)
                && has_notes(it->path(), depth - 1))
                return true;
            continue;
        }
        auto const lower = text::ascii_lower(name);
        if (!name.starts_with('_') && (lower.ends_with(".md") || lower.ends_with(".mdx") || lower.ends_with(".markdown")))
            return true;
    }
    return false;
}

std::vector<std::string> loader_bases(std::string_view stripped)
{
    std::vector<std::string> bases;
    for (auto const at : find_word(stripped, "base")) {
        auto i = skip_ascii_space(stripped, at + 4);
        if (i >= stripped.size() || stripped[i] != ':')
            continue;
        i = skip_ascii_space(stripped, i + 1);
        if (i >= stripped.size())
            continue;
        char const quote = stripped[i];
        if (quote != '\'' && quote != '"' && quote != '`')
            continue;
        auto const close = stripped.find(quote, i + 1);
        if (close == std::string_view::npos)
            continue;
        std::string value(stripped.substr(i + 1, close - i - 1));
        // Only the fixed text before the first placeholder is known. `src/content/${name}` is kept
        // as "src/content", which makes loader_bases_home step aside; a template with any other
        // start is dropped, since its cut-off head might not be a real folder.
        if (auto const template_at = value.find("${"); template_at != std::string::npos) {
            value.resize(template_at);
            std::string_view head = value;
            if (head.starts_with("./"))
                head.remove_prefix(2);
            if (!head.starts_with("src/content"))
                continue;
        }
        value = normalize_base(std::move(value));
        if (!value.empty() && std::ranges::find(bases, value) == bases.end())
            bases.push_back(std::move(value));
    }
    return bases;
}

std::optional<fs::path> loader_bases_home(fs::path const& root, std::vector<std::string> const& bases)
{
    if (bases.empty())
        return std::nullopt;
    for (auto const& base : bases) {
        // One base inside src/content is enough to give up, which leaves the choice to the
        // caller's later checks. A base with ".." could lead out of the root.
        if (base == "src/content" || base.starts_with("src/content/") || base.find("..") != std::string::npos)
            return std::nullopt;
    }
    std::optional<std::vector<std::string_view>> common;
    for (auto const& base : bases) {
        auto parents = segments(base);
        // The last segment is the loader's own folder, so only its parents are compared.
        // "src/data/blog" and "src/data/docs/en" give src/data and src/data/docs, whose shared
        // start is src/data.
        parents.pop_back();
        if (!common) {
            common = parents;
            continue;
        }
        std::size_t shared = 0;
        while (shared < common->size() && shared < parents.size() && (*common)[shared] == parents[shared])
            ++shared;
        common->resize(shared);
    }
    // Nothing shared would mean the project root itself, as with a single base "notes"; that is
    // left to the caller's fallbacks.
    if (common->empty())
        return std::nullopt;
    auto home = root;
    for (auto const segment : *common)
        home /= segment;
    if (is_folder(home) && has_notes(home, 4))
        return home;
    return std::nullopt;
}

std::expected<std::string, std::string> resolve_content_root(fs::path const& dir)
{
    auto const folder = vault::canonicalize(dir);
    if (!folder)
        return std::unexpected(folder.error());
    auto const& root = *folder;
    // symlink_status looks at the entry itself, so a configuration that is a link counts even when
    // its target is gone.
    bool const is_root = std::ranges::any_of(astro_config_candidates, [&](std::string_view name) {
        std::error_code error;
        return fs::exists(fs::symlink_status(root / name, error));
    });
    if (!is_root)
        return text::lossy_utf8(root.string());

    auto const content = root / "src/content";
    auto const pages = root / "src/pages";
    std::optional<std::string> stripped;
    if (auto const config = first_existing_file(root, content_config_candidates)) {
        if (auto const text = files::read_file_capped(*config, module_read_cap))
            stripped = strip_comments(*text);
    }
    bool const uses_bases = stripped && stripped->find("base:") != std::string::npos;
    bool const content_folder = is_folder(content);

    // A src/content without notes does not win over pages that have some, unless the configuration
    // mentions a base, which may explain where the notes are.
    if (!uses_bases && content_folder && !has_notes(content, 4) && has_notes(pages, 3))
        return text::lossy_utf8(pages.string());
    if (content_folder && stripped) {
        if (auto const home = loader_bases_home(root, loader_bases(*stripped)))
            return text::lossy_utf8(home->string());
    }
    for (auto const fallback : content_root_fallbacks) {
        auto const candidate = root / fallback;
        // src/content is accepted even when empty; the other folders must show a note within four
        // levels. What follows the loop is therefore reached only without a src/content folder.
        if (is_folder(candidate) && (fallback == "src/content" || has_notes(candidate, 4)))
            return text::lossy_utf8(candidate.string());
    }
    // The loaders point somewhere the list above does not cover, so the whole project is the
    // smallest folder sure to be named without guessing.
    if (uses_bases)
        return text::lossy_utf8(root.string());
    if (has_notes(pages, 3))
        return text::lossy_utf8(pages.string());
    return text::lossy_utf8(root.string());
}

}
