#pragma once

#include <optional>
#include <string>
#include <string_view>

// The two outside services theme updates ask, in one place. Tests point them at a loopback server through
// VELK_TEST_GITHUB_API (a base address such as "https://127.0.0.1:8443") and VELK_TEST_RELEASE_HOST (a host
// with an optional port), read for that purpose only; VELK_TEST_CA_FILE gives the client a test CA.
namespace velk::theme_update {

inline constexpr std::string_view github_api = "https://api.github.com";
inline constexpr std::string_view builtin_release_host_name = "themes.velk.dev";

// The GitHub REST API's base address, without a trailing "/".
std::string github_api_base();

// The release host of the built-in themes.
std::string builtin_release_host();

// `text` as a release host: a host name or address with an optional port and nothing else (trailing "/"
// dropped), as libcurl's URL parser reads it. Anything more (a scheme, user info, a path, a query) or less
// is no host: a written host must never change which address a request goes to.
std::optional<std::string> release_host_name(std::string_view text);

}
