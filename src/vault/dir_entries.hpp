#pragma once

#include <string>
#include <vector>

namespace velk::vault {

enum class EntryType { File, Folder, Link, Other };

// One name in a folder, with its type as the folder itself records it (a link is not followed).
struct DirEntry {
    std::string name;
    EntryType type;
};

// The entries of `folder` in the order the system returns them, "." and ".." left out. Empty when
// the folder cannot be read; an entry whose type cannot be found is left out.
std::vector<DirEntry> read_dir_entries(std::string const& folder);

// `folder` + "/" + `name`, without doubling the "/" of the root.
std::string join_name(std::string const& folder, std::string const& name);

// The deepest folder level a walk enters below its root. Paths stop far sooner in practice; the cap
// only keeps a crafted tree from driving the recursion.
inline constexpr std::size_t max_walk_depth = 256;

}
