#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velk::site {

// "pnpm", "npm", "yarn" or "bun": the package managers a site's dev server and astro sync run through.
bool is_supported_package_manager(std::string_view pm);

// Succeeds when `pm --version` (with the tool environment, standard input from the null device) exits
// with status 0; otherwise the message to show: not found, could not run, or did not start.
std::expected<void, std::string> package_manager_available(std::string_view pm);

// True when "node_modules/astro" exists in the site folder or one of its five nearest ancestors, else
// when the site folder holds a "node_modules" folder.
bool dependencies_installed(std::filesystem::path const& root);

// "Dependencies missing. Run `{pm} install` in:\n{root}".
std::string dependencies_missing_text(std::string_view pm, std::string_view root);

}
