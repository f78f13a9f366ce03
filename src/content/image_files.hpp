#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// Images brought into the vault from disk, or replaced in place.
namespace velk::content {

// The largest image imported or downloaded: 20,971,520 bytes, "20 MB" in messages.
inline constexpr std::uint64_t image_size_cap = 20'971'520;

// Copies the image file `source_abs` (anywhere on disk: the user chose it) into the vault folder
// `rel_dir` through save_image_unique, named `name_hint` or else the source's own stem, with the source's
// lower-cased extension. Refuses "file type not allowed: .{}", "not a file" and "image too large ({}
// bytes, cap is 20 MB)"; answers the saved path.
std::expected<std::string, std::string> import_image(std::filesystem::path const& vault, std::string_view rel_dir,
    std::string_view name_hint, std::filesystem::path const& source_abs);

// Replaces the bytes of an existing image file inside the vault, atomically, at any size. Anything but a
// regular file with an image extension is "not an image in the vault".
std::expected<void, std::string> overwrite_image(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::span<std::uint8_t const> bytes);

}
