#pragma once

#include "theme_update/theme.hpp"

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace velk::theme_update {

// The theme the site at `root` was built from, worked out from its package.json, its update script and its
// VERSION file without running anything or touching the network. `choice` is the user's setting: absent for
// automatic detection, "off" for none, or a built-in theme's id. Never fails: unreadable files count as absent.
std::optional<Theme> detect(std::filesystem::path const& root, std::optional<std::string> const& choice);

// The theme named by package.json's "astroTheme" manifest ("github:owner/name" or an https address with a
// "product" parameter), with `package_name` and `version` already read; nothing when the manifest does not
// name a source in one of those forms.
std::optional<Theme> manifest_theme(nlohmann::json const& package, std::string const& package_name,
    std::string const& version);

// The `theme_detect` command: `root` through the open-project gate, then `detect`.
std::expected<std::optional<Theme>, std::string> theme_detect(std::string const& root,
    std::optional<std::string> const& choice);

}
