#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velk::vault {

// The answer of trash_path: `outcome` "trashed", "missing", "denied", "locked" or "failed", and a
// sentence for the log in `detail` (empty on success and for a path with nothing at it).
struct TrashResult {
    std::string outcome;
    std::string detail;
};

void to_json(nlohmann::json&, TrashResult const&);

// Makes the folder `name` (trimmed, leading and trailing "/", "\" and "." removed) in the vault folder
// `rel_dir`, which is made too when missing; "Drafts 1", "Drafts 2", ... when the name is taken. Returns
// its path.
std::expected<std::string, std::string> create_folder(std::filesystem::path const& vault, std::string_view rel_dir,
    std::string_view name);

// Moves a note, file or folder of the vault to the system trash. A failure of the move itself is an
// outcome, not an error; errors are the scope's, "path escapes vault" and "cannot delete the vault root".
// A link is trashed itself, never what it points to.
std::expected<TrashResult, std::string> trash_path(std::filesystem::path const& vault, std::filesystem::path const& path);

}
