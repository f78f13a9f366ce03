#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velk::vault {

// Where a command that creates or moves something may put it: `path` (which need not exist yet)
// resolved leniently, links included, and required inside `canonical_vault`, else "path escapes vault".
// The missing names must be plain names ("invalid path").
std::expected<std::filesystem::path, std::string> resolve_new_target(std::filesystem::path const& canonical_vault,
    std::filesystem::path const& path);

// `resolve_new_target` of a folder, then the folder and its missing ancestors made (mode 0777 less the
// umask) by descriptors from the vault, so a folder swapped for a link meanwhile gives "path escapes
// vault"; any other failure to make them is the system's error text.
std::expected<std::filesystem::path, std::string> make_folder_in_vault(std::filesystem::path const& canonical_vault,
    std::filesystem::path const& folder);

}
