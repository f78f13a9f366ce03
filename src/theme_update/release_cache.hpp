#pragma once

#include "theme_update/theme.hpp"
#include "theme_update/unzip.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The base-release cache: "theme-releases/{id}-{version}.zip" in the app data folder, one archive per
// release-host theme and version, written after a finished update and read as the next update's merge base.
namespace velk::theme_update {

// Not empty, and only ASCII letters, digits, ".", "_" and "-".
bool is_safe_name(std::string_view text);

// Where the archive of `theme` at `version` is kept; nothing when the id or version is not a safe name or
// there is no app data folder. The folder is not created.
std::optional<std::filesystem::path> release_cache_path(Theme const& theme, std::string const& version);

// The files of the release the site carries now (`theme.version`), unpacked with the theme's user paths:
// for a release-host theme from the cache when it holds that version, else downloaded (and not cached).
// Nothing when it cannot be had or read: the update then runs without a base.
std::optional<ReleaseFiles> base_release(Theme const& theme);

}
