#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velk::vault {

// One entry of the vault tree.
struct Node {
    // File name, invalid UTF-8 replaced.
    std::string name;
    // The listed folder joined with the names below it, as lossy text.
    std::string path;
    bool is_dir { false };
    // Files only: "markdown", "image", "audio", "video", "pdf", "text" or "other".
    std::optional<std::string> kind;
    // Milliseconds since 1970 (links followed); 0 when unreadable or earlier.
    std::uint64_t modified_ms { 0 };
    // Birth time in the same unit; the modification time when the system gives none.
    std::uint64_t created_ms { 0 };
    // Folders only: the listed entries, in the order the system returns them.
    std::optional<std::vector<Node>> children;
};

// Keys "children" (folders), "createdMs", "isDir", "kind" (files), "modifiedMs", "name", "path".
void to_json(nlohmann::json&, Node const&);

// The entries under `folder`, recursively. Never fails: an unreadable folder lists as empty and an
// unreadable entry is left out. Skips the always-skipped names, and dot entries and build folders
// unless `include_hidden`; never follows a link that leads onto a folder of the current path or out
// of the open project, and stops descending at `max_walk_depth`.
std::vector<Node> list_tree(std::filesystem::path const& folder, bool include_hidden);

// Lists a folder and makes it the open project when it lies outside the open one (only a granted
// folder may be opened). Fails with the system's error text for a path that cannot be resolved,
// "not a folder", or "Velk can only open a folder you picked. Choose it with Open folder first.".
std::expected<std::vector<Node>, std::string> list_vault(std::filesystem::path const& path, bool include_hidden);

}
