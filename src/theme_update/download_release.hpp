#pragma once

#include "theme_update/theme.hpp"

#include <expected>
#include <optional>
#include <string>

namespace velk::theme_update {

struct Download {
    // The archive exactly as the server sent it.
    std::string archive;
    // The version the server says it sent; empty when it did not say.
    std::string version;
};

// The release archive of `version`: from GitHub by tag (the version, then "v" and the version), or from the
// release host (no version asks for the newest, a given one must be what the host says it sent). Bodies past
// 256 MiB are refused with "The release is larger than a theme would be.".
std::expected<Download, std::string> download_release(Theme const& theme, std::optional<std::string> const& version);

}
