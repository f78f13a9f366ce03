#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace velk::vault {

// True for the image extensions the vault takes: png, jpg, jpeg, gif, webp, svg, avif (already lower-cased).
bool is_allowed_image_extension(std::string_view lower_extension);

// Saves an image into the vault folder `rel_dir` (made when missing, and kept inside the vault through
// links) as the slug of `name`'s stem with its lower-cased extension, "-1", "-2", ... when taken. Only
// png, jpg, jpeg, gif, webp, svg and avif are saved ("file type not allowed: .{ext}"). Never replaces a
// file, even when two saves race for one name; returns the absolute path written.
std::expected<std::string, std::string> save_image_unique(std::filesystem::path const& vault, std::string_view rel_dir,
    std::string_view name, std::span<std::uint8_t const> bytes);

}
