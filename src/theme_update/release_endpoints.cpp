/*
 * Supplies the base address and host name for release requests and decides which text counts as a
 * host. The two built-in values are looked up on each call, with an environment variable taking
 * precedence when it is set and not empty.
 */
#include "theme_update/release_endpoints.hpp"

#include "theme_update/url_parts.hpp"

#include <cstdlib>

namespace velk::theme_update {

namespace {

std::string without_trailing_slashes(std::string_view text)
{
    while (text.ends_with('/'))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::string> test_override(char const* name)
{
    auto const* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

}

std::string github_api_base()
{
    return without_trailing_slashes(test_override("VELK_TEST_GITHUB_API").value_or(std::string(github_api)));
}

std::string builtin_release_host()
{
    return test_override("VELK_TEST_RELEASE_HOST").value_or(std::string(builtin_release_host_name));
}

std::optional<std::string> release_host_name(std::string_view text)
{
    auto const host = without_trailing_slashes(text);
    if (host.empty())
        return std::nullopt;
    CurlUrl url(curl_url());
    // The text is tried out inside a complete URL, so the parser decides where the host ends.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, ("https://" + host + "/").c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // Rebuild host and port from what the parser understood: any other part (user info, a path, a query, a
    // fragment) makes the rebuilt text differ from what was written.
    auto const parsed_host = url_part(url.get(), CURLUPART_HOST);
    if (!parsed_host)
        return std::nullopt;
    auto rebuilt = *parsed_host;
    if (auto const port = url_part(url.get(), CURLUPART_PORT))
        rebuilt += ":" + *port;
    if (rebuilt != host || url_part(url.get(), CURLUPART_PATH) != "/")
        return std::nullopt;
    return host;
}

}
