/*
 * Finds index notes that sit one folder too deep and moves them up to the folder they describe.
 * The search only reads: it walks the vault recursively and collects proposals. The repair takes
 * one folder, checks everything it can before the first move, then lifts each entry of the nested
 * folder under a free name. Both clean the index name the same way, so they look for the same
 * nested folder. Nothing is rolled back: when a move fails, the entries already lifted stay in the
 * outer folder.
 */
#include "vault/folder_note_repairs.hpp"

#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/create_notes.hpp"
#include "vault/dir_entries.hpp"
#include "vault/exclusive_create.hpp"
#include "vault/file_kinds.hpp"
#include "vault/new_target.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/walk_guard.hpp"
#include "vault/watch_change.hpp"
#include "vault/write_errors.hpp"

#include <array>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

std::expected<std::string, std::string> clean_index_file_name(std::string_view name)
{
    std::string cleaned(text::trim_unicode_space(name));
    if (cleaned.empty())
        return "index";
    // The name is joined to folder paths, so a separator or ".." could lead to another folder. "
    // readme " becomes "readme"; "a/b" and "a..b" are refused.
    if (cleaned.find_first_of("/\\") != std::string::npos || cleaned.find("..") != std::string::npos)
        return std::unexpected("invalid index file name");
    return cleaned;
}

bool is_folder(fs::path const& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

void find_in(fs::path const& folder, std::size_t depth, std::string const& index, WalkGuard& guard,
    std::vector<FolderNoteRepair>& repairs)
{
    if (depth >= max_walk_depth)
        return;
    for (auto const& entry : read_dir_entries(folder.native())) {
        auto const path = folder / entry.name;
        // File and Other are ruled out by the listing alone; the remaining types are settled by
        // is_folder, which follows links, so a link to a folder passes.
        if (entry.type == EntryType::File || entry.type == EntryType::Other || !is_folder(path))
            continue;
        // The guard is asked last, so it hears only of folders that passed the name tests.
        if (entry.name.starts_with('.') || entry.name == "node_modules" || !guard.enter_folder(path, depth))
            continue;
        if (is_folder(path / index) && !has_index_file(path, index)) {
            // The first extension found wins and ends the loop, so a folder yields at most one
            // repair even when its nested folder holds both index.md and index.mdx.
            for (auto const* extension : { "md", "mdx", "markdown" }) {
                auto const file_name = fmt::format("{}.{}", index, extension);
                std::error_code error;
                if (fs::is_regular_file(path / index / file_name, error)) {
                    repairs.push_back({ path_text(path), path_text(path / index / file_name), path_text(path / file_name) });
                    break;
                }
            }
        }
        find_in(path, depth + 1, index, guard, repairs);
    }
}

// The name for attempt `n` of moving `name` up: the name itself, then "{stem}-{n}.{ext}", or "{stem}-{n}"
// without a usable extension.
std::string numbered_name(fs::path const& name, std::uint64_t n)
{
    if (n == 0)
        return name.native();
    auto const stem = text::is_valid_utf8(name.stem().native()) ? name.stem().native() : std::string("file");
    auto const extension = name.extension().native();
    // The extension includes its dot, so a size of 1 means a bare trailing dot. For n = 2,
    // "index.md" becomes "index-2.md", "notes." becomes "notes-2" and ".env", which is all stem,
    // becomes ".env-2".
    if (extension.size() <= 1 || !text::is_valid_utf8(extension))
        return fmt::format("{}-{}", stem, n);
    return fmt::format("{}-{}{}", stem, n, extension);
}

std::expected<fs::path, std::string> move_up(fs::path const& entry, fs::path const& folder)
{
    for (std::uint64_t n = 0;; ++n) {
        auto const destination = folder / numbered_name(entry.filename(), n);
        if (entry_exists(destination))
            continue;
        // The check above only spares a pointless attempt. A name taken between that check and
        // this move comes back as file_exists, and the loop goes on to the next number; other
        // errors end it.
        auto const moved = move_no_replace(entry, destination);
        if (moved)
            return destination;
        if (moved.error() != std::errc::file_exists)
            return std::unexpected(files::system_error_text(moved.error()));
    }
}

}

void to_json(nlohmann::json& json, FolderNoteRepair const& value)
{
    json = nlohmann::json { { "folder", value.folder }, { "from", value.from }, { "to", value.to } };
}

std::expected<std::vector<FolderNoteRepair>, std::string> find_folder_note_repairs(fs::path const& vault,
    std::string_view index_file_name)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const index = VELK_TRY(clean_index_file_name(index_file_name));
    std::vector<FolderNoteRepair> repairs;
    WalkGuard guard(root);
    // The walk looks at the folders below the root, so an index folder directly in the root is not
    // reported as the root's own misfiled note.
    find_in(root, 0, index, guard, repairs);
    return repairs;
}

std::expected<std::string, std::string> repair_folder_note(fs::path const& vault, fs::path const& folder,
    std::string_view index_file_name)
{
    auto const entry_folder = VELK_TRY(resolve_vault_target(vault, folder));
    if (!is_folder(entry_folder))
        return std::unexpected("not a folder");
    auto const index = VELK_TRY(clean_index_file_name(index_file_name));
    auto const nested = entry_folder / index;
    if (!is_folder(nested))
        return std::unexpected("no nested entry folder to repair");
    if (has_index_file(entry_folder, index))
        return std::unexpected("this folder already holds its own index file");
    // The nested folder may be a link: what it holds must come from inside the vault.
    auto const root = VELK_TRY(resolve_in_project(vault));
    // Only the verdict matters here; the resolved path is not used. It has to come before the
    // first move.
    if (auto inside = resolve_new_target(root, nested); !inside)
        return std::unexpected(inside.error());
    std::error_code error;
    // The listing is completed before anything moves, because changing a folder while iterating
    // over it leaves open which entries are still returned. A read error also surfaces while all
    // entries are in place.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(nested, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    if (error)
        return std::unexpected(files::system_error_text(error));
    std::optional<fs::path> moved_index;
    for (auto const& entry : entries) {
        // An entry named like the nested folder itself finds its name taken by that folder:
        // "index" inside folder/index comes up as "index-1".
        auto const destination = VELK_TRY(move_up(entry, entry_folder));
        // Judged by the destination, so a note that had to be renamed to "index-1.md" does not
        // count as the index. Letter case is ignored, so "Index.md" does, and the first match is
        // kept.
        if (!moved_index && text::ascii_lower(destination.stem().native()) == text::ascii_lower(index) && has_markdown_extension(destination))
            moved_index = destination;
    }
    ::rmdir(nested.c_str());
    if (!moved_index)
        return std::unexpected("nothing was moved");
    return path_text(*moved_index);
}

}
