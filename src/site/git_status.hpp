#pragma once

#include "site/git_status_parse.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace velk::site {

// Which files of the site have uncommitted changes, on which branch, and how far it stands from its upstream
// as git last saw it. With `content` (the open vault) each change is marked outside or not.
std::expected<GitStatus, std::string> git_status(std::string const& root, std::optional<std::string> const& content);

// The folder's path relative to the repository's top folder, ending in "/" ("" at the top).
std::optional<std::string> git_show_prefix(std::filesystem::path const& dir);

}
