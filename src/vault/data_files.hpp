#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velk::vault {

// The read cap of read_file_bytes: 50 MB.
inline constexpr std::uint64_t file_bytes_cap = 52'428'800;

// The text of the vault data file `rel_path` (json, yaml, yml, toml, base, txt, md) exactly as stored.
// Fails with "invalid path" for ".." anywhere, "file type not allowed", "file not found: {rel} ({error})",
// "path escapes vault" or the scope's messages.
std::expected<std::string, std::string> read_data_file(std::filesystem::path const& vault, std::string_view rel_path);

// Writes the vault data file `rel_path` (json, yaml, yml only) atomically, making missing folders; the
// folder must stay inside the vault through links. A write failure is the system's error text.
std::expected<void, std::string> write_data_file(std::filesystem::path const& vault, std::string_view rel_path,
    std::string_view content);

// Saves an existing text file of the vault, or of `project_root` when given (the 27 text extensions),
// atomically; "not an editable text file" for anything else, the write-error sentence on failure. With
// `expected`, a checked write as `write_stamped` (note_commands.hpp) makes it, answering the new stamp.
std::expected<std::optional<std::string>, std::string> write_text_file(std::filesystem::path const& vault,
    std::filesystem::path const& path, std::string_view content, std::optional<std::filesystem::path> const& project_root,
    std::optional<std::string> const& expected = std::nullopt);

// The bytes of a regular file of the vault, or of `project_root` when given, up to 50 MB ("file too large
// to display ({} bytes, cap is 50 MB)"); "not a file" for a folder.
std::expected<std::string, std::string> read_file_bytes(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::optional<std::filesystem::path> const& project_root);

// True when something (a dangling link too) is at `path` and it lies in the open project; false for
// everything else, and before a project is open.
bool path_exists(std::filesystem::path const& path);

}
