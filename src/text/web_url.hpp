#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velk::text {

// The address trimmed and normalised by libcurl's URL parser (scheme and host lower-cased, an
// international host in its ASCII form, a default port dropped). Fails with "not a valid URL" when
// it does not parse as an absolute URL, and with "only http(s) URLs are allowed" for any other
// scheme or a URL without a host.
std::expected<std::string, std::string> web_url(std::string_view text);

}
