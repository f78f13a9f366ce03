/*
 * Decides for a folder walk which folders to enter and which files to read. The walk asks before
 * each descent, giving the depth, from which the guard works out the current chain of ancestors.
 * Folders are compared by device and inode, so another name for the same folder is recognised.
 */
#include "vault/walk_guard.hpp"

#include "vault/path_key.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace velk::vault {

namespace fs = std::filesystem;

std::optional<FolderId> folder_id(fs::path const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderId { info.st_dev, info.st_ino };
}

WalkGuard::WalkGuard(fs::path const& root)
{
    std::error_code error;
    m_root = fs::canonical(root, error);
    // A root that cannot be resolved is kept as given.
    if (error)
        m_root = root;
    if (auto id = folder_id(root))
        m_path.push_back(*id);
}

bool WalkGuard::target_inside(fs::path const& canonical) const
{
    // An open project sets the boundary even when the walk started in one of its subfolders.
    if (current_scope())
        return is_in_project(canonical);
    return is_within(path_key(canonical), path_key(m_root));
}

// At depth 0 the path is cut back to the root alone, at depth 2 to the root and two folders.
bool WalkGuard::enter_folder(fs::path const& folder, std::size_t depth)
{
    // Forget the folders the walk has left: the path now ends at `folder`'s parent.
    m_path.resize(std::min(m_path.size(), depth + 1));
    auto id = folder_id(folder);
    if (!id || std::ranges::find(m_path, *id) != m_path.end())
        return false;
    std::error_code error;
    if (fs::is_symlink(folder, error)) {
        auto canonical = fs::canonical(folder, error);
        if (error || !target_inside(canonical))
            return false;
        // Links that fan out onto the same folders would make the walk grow with every path to them.
        if (!m_entered_through_links.emplace(id->device, id->inode).second)
            return false;
    }
    m_path.push_back(*id);
    return true;
}

bool WalkGuard::admits_file(fs::path const& file) const
{
    std::error_code error;
    // Plain files pass without further checks.
    if (!fs::is_symlink(file, error))
        return true;
    auto canonical = fs::canonical(file, error);
    return !error && target_inside(canonical);
}

}
