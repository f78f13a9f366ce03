#pragma once

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velk::vault {

// Whether a configuration value counts as set: null false, a boolean itself, a number when not zero,
// a string when not empty, an array or object always (even empty).
bool json_truthy(nlohmann::json const& value);

// A file-name slug: lower-cased (full Unicode), letters and digits of any script kept, every run of
// other characters one "-", no "-" at either end. A leading "_" followed by more text is kept (so
// "_Early Notes" gives "_early-notes"). An empty result, or a lone "_", is "untitled".
std::string slugify(std::string_view text);

// The address trimmed and normalised by libcurl's URL parser (scheme and host lower-cased, an
// international host in its ASCII form, a default port dropped). Fails with "not a valid URL" when
// it does not parse as an absolute URL, and with "only http(s) URLs are allowed" for any other
// scheme or a URL without a host.
std::expected<std::string, std::string> web_url(std::string_view text);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}
