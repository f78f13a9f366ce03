#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which paths of a release an update may touch, and how archive names become site paths.
namespace velk::theme_update {

// True when the path's first part is a folder of tools, builds or the program ("node_modules", ".git",
// ".astro", ".netlify", ".vercel", "dist", ".claude", "_worktrees"), or any part is ".velk" or ".obsidian".
// Case matters.
bool in_never_touched_dir(std::string_view path);

// True when `path` matches one of the user-path patterns: "src/content" (also written "src/content/" or
// "src/content/**") is that path and everything below it; a pattern ending in "*" such as ".env*" or
// "public/favicon*" matches names starting with the rest in that same folder only.
bool is_under(std::string_view path, std::vector<std::string> const& patterns);

// The folder every file of an archive sits in, with its "/" ("fancy-1a2b3c/"), when all file names
// ("\" read as "/", folder entries left out) share one first part; else empty.
std::string archive_top_folder(std::vector<std::string> const& names);

// `folder` as a "/"-separated path relative to the site root: nothing when no folder is given, when it does
// not exist, or when it is the root itself or outside it. A backslash in a name stays a name character.
std::optional<std::string> site_relative(std::optional<std::filesystem::path> const& folder,
    std::filesystem::path const& root);

}
