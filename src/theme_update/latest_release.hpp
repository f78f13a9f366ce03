#pragma once

#include "theme_update/theme.hpp"

#include <chrono>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace velk::theme_update {

// What `theme_check` answers.
struct Latest {
    std::string current;
    std::string latest;
    // `latest` is greater than `current` by `compare_versions`.
    bool newer { false };
};

// {"current", "latest", "newer"}.
void to_json(nlohmann::json& json, Latest const& latest);

// The newest published version of the theme: GitHub's latest release tag (without its "v"s) or the release
// host's "version" as sent (trimmed). Every failure is one sentence for the user; the client's own
// description is never shown.
std::expected<std::string, std::string> latest_release(Theme const& theme);

// The reply's "error" when it is text (exactly as sent, even empty), else `fallback`.
std::string server_error(nlohmann::json const& reply, std::string const& fallback);

// `theme_check`: the site at `root` (through the open-project gate), its theme, and its newest release.
std::expected<Latest, std::string> check(std::string const& root, std::optional<std::string> const& choice);

}
