/*
 * Checks the given vault against the open project, then walks its folders depth first, unlinking
 * stale temp files and adding up the counts of all levels.
 */
#include "vault/stale_temp_sweep.hpp"

#include "files/stale_temp_files.hpp"
#include "lib/try.hpp"
#include "vault/dir_entries.hpp"
#include "vault/file_kinds.hpp"
#include "vault/scope.hpp"

#include <unistd.h>

namespace velk::vault {

namespace {

std::size_t sweep(std::string const& folder, std::size_t depth)
{
    std::size_t removed = 0;
    for (auto const& entry : read_dir_entries(folder)) {
        auto path = join_name(folder, entry.name);
        // A folder met at max_walk_depth is not entered, which bounds the recursion. A failed
        // unlink is left out of the count and the walk goes on.
        if (entry.type == EntryType::Folder && depth < max_walk_depth && !is_note_walk_skipped_dir(entry.name))
            removed += sweep(path, depth + 1);
        else if (entry.type == EntryType::File && files::is_stale_temp_file(entry.name, true) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

}

std::expected<std::size_t, std::string> remove_stale_temp_files(std::string const& vault)
{
    auto root = VELK_TRY(resolve_in_project(vault));
    return sweep(root.native(), 0);
}

}
