#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

// The three site files a theme is recognised by, each read with a cap and leniently: a missing, unreadable,
// oversized or malformed file contributes nothing.
namespace velk::theme_update {

inline constexpr std::size_t site_file_cap = 262'144;
inline constexpr std::size_t version_file_cap = 64;

// `package.json` parsed, or null (missing, unreadable, longer than the cap, not JSON).
nlohmann::json read_site_package(std::filesystem::path const& root);

// `scripts/update.mjs` as text, cut at the cap; empty when missing or unreadable.
std::string read_update_script(std::filesystem::path const& root);

// The `VERSION` file's version: its trimmed text when 1 to 39 bytes without white space. A file longer than
// 64 bytes has none, so a cut never turns a long text into a version.
std::optional<std::string> version_file(std::filesystem::path const& root);

enum class VersionFile { First, Fallback };

// The version the site carries: the VERSION file and `package`'s "version" in the given order of
// preference, else "0.0.0".
std::string theme_version(std::filesystem::path const& root, nlohmann::json const& package, VersionFile order);

}
