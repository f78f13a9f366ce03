#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace velk::vault {

// Identity of a folder on disk, stable across the names and links that reach it.
struct FolderId {
    dev_t device { 0 };
    ino_t inode { 0 };
    bool operator==(FolderId const&) const = default;
};

// The identity of the folder `path` leads to, links followed; nothing when it is not a folder.
std::optional<FolderId> folder_id(std::filesystem::path const& path);

// Keeps a walk inside the open project and out of link loops. It holds the identities of the folders on
// the current path; a folder whose identity is already there (a link onto an ancestor, a bind mount
// loop) is refused, and so is a folder or file reached through a link whose canonical target lies outside
// the open project (outside the walk's root when no project is open). A folder is entered through links
// once per walk: a second link to it is refused, so links that fan out cannot make the walk exponential.
class WalkGuard {
public:
    // `root` is where the walk starts; it is the first folder on the path.
    explicit WalkGuard(std::filesystem::path const& root);

    // Whether the walk may descend into `folder`. `depth` is the number of folders between the root and
    // `folder`'s parent: 0 for the root's own entries, matching `recursive_directory_iterator::depth()`.
    // On true, `folder` becomes part of the current path until a later call at the same or lower depth.
    // On false, skip the folder (`disable_recursion_pending()` with an iterator).
    bool enter_folder(std::filesystem::path const& folder, std::size_t depth);

    // Whether a file entry may be read: true for a plain file, and for a link whose canonical target lies
    // inside the open project (the walk's root when none is open). A broken link gives false.
    bool admits_file(std::filesystem::path const& file) const;

private:
    bool target_inside(std::filesystem::path const& canonical) const;

    std::filesystem::path m_root;
    std::vector<FolderId> m_path;
    std::set<std::pair<dev_t, ino_t>> m_entered_through_links;
};

}
