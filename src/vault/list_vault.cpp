/*
 * Builds the tree of a folder by a depth-first walk, with each folder's node holding the nodes
 * below it, and turns nodes into JSON. list_vault resolves the path, makes it the open project if
 * it lies outside the current one, and only then walks, so a folder that is refused is not listed.
 * For each entry the walk reads the metadata, puts the entry to the test for folders or for files,
 * and fills a node. One guard, made for the folder being listed, serves the whole walk.
 */
#include "vault/list_vault.hpp"

#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/dir_entries.hpp"
#include "vault/file_kinds.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/walk_guard.hpp"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace velk::vault {

namespace {

std::uint64_t to_ms(std::int64_t seconds, std::uint32_t nanoseconds)
{
    // Cast to unsigned, a time before 1970 would wrap to a huge number.
    if (seconds < 0)
        return 0;
    // The part below a millisecond is cut off: 12 s and 345'678'901 ns give 12'345.
    return static_cast<std::uint64_t>(seconds) * 1000 + nanoseconds / 1'000'000;
}

struct EntryStat {
    bool is_dir { false };
    std::uint64_t modified_ms { 0 };
    std::uint64_t created_ms { 0 };
};

// The entry's type and times with links followed; nothing when its metadata cannot be read.
std::optional<EntryStat> stat_entry(std::string const& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    EntryStat stat;
    stat.is_dir = S_ISDIR(info.stx_mode);
    stat.modified_ms = to_ms(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    // The mask says which fields the kernel filled in; a file system that keeps no birth time
    // leaves the bit clear.
    bool const has_birth = (info.stx_mask & STATX_BTIME) && info.stx_btime.tv_sec >= 0;
    stat.created_ms = has_birth ? to_ms(info.stx_btime.tv_sec, info.stx_btime.tv_nsec) : stat.modified_ms;
    return stat;
}

class TreeLister {
public:
    TreeLister(std::filesystem::path const& root, bool include_hidden)
        : m_guard(root)
        , m_include_hidden(include_hidden)
    {
    }

    std::vector<Node> list(std::string const& folder, std::size_t depth)
    {
        std::vector<Node> nodes;
        for (auto& entry : read_dir_entries(folder)) {
            auto path = join_name(folder, entry.name);
            auto stat = stat_entry(path);
            // A broken link has nothing to show and nowhere to lead.
            if (!stat && entry.type == EntryType::Link)
                continue;
            // The type comes from the link's target, so a link to a folder takes the folder test.
            // Without metadata the entry counts as a file and keeps both times at 0.
            bool const is_dir = stat && stat->is_dir;
            if (is_dir ? !admit_folder(entry, path, depth) : !admit_file(entry, path))
                continue;
            Node node;
            node.name = text::lossy_utf8(entry.name);
            node.path = text::lossy_utf8(path);
            node.is_dir = is_dir;
            if (stat) {
                node.modified_ms = stat->modified_ms;
                node.created_ms = stat->created_ms;
            }
            // The root's entries have depth 0. A folder met at max_walk_depth - 1 still gets an
            // empty list, so its JSON has "children" like that of other folders.
            if (is_dir)
                node.children = depth + 1 < max_walk_depth ? list(path, depth + 1) : std::vector<Node> {};
            else
                node.kind = std::string(node_kind(entry.name));
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

private:
    bool admit_folder(DirEntry const& entry, std::string const& path, std::size_t depth)
    {
        // The name is tested first, so the guard is not asked to enter a folder that is skipped
        // anyway.
        return !is_skipped_dir(entry.name, m_include_hidden) && m_guard.enter_folder(path, depth);
    }

    bool admit_file(DirEntry const& entry, std::string const& path) const
    {
        if (!m_include_hidden && entry.name.starts_with('.'))
            return false;
        if (is_always_skipped(entry.name))
            return false;
        // Only a link can lead elsewhere; a plain file lies in the folder already being listed.
        return entry.type != EntryType::Link || m_guard.admits_file(path);
    }

    WalkGuard m_guard;
    bool m_include_hidden;
};

}

void to_json(nlohmann::json& json, Node const& node)
{
    json = nlohmann::json::object();
    json["name"] = node.name;
    json["path"] = node.path;
    json["isDir"] = node.is_dir;
    if (node.kind)
        json["kind"] = *node.kind;
    json["modifiedMs"] = node.modified_ms;
    json["createdMs"] = node.created_ms;
    // The library calls this function again for each child, so the whole subtree is written.
    if (node.children)
        json["children"] = *node.children;
}

std::vector<Node> list_tree(std::filesystem::path const& folder, bool include_hidden)
{
    TreeLister lister(folder, include_hidden);
    return lister.list(folder.native(), 0);
}

std::expected<std::vector<Node>, std::string> list_vault(std::filesystem::path const& path, bool include_hidden)
{
    auto const folder = VELK_TRY(canonicalize(path));
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return std::unexpected("not a folder");
    if (!is_in_project(folder))
        VELK_TRY_VOID(open_project_root(folder));
    return list_tree(folder, include_hidden);
}

}
