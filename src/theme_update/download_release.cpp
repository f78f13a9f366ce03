/*
 * Fetches a release archive into memory, choosing the route by the kind of source the theme has.
 * The GitHub route tries tag names until one exists, while the release-host route makes one
 * request and checks which version came back. Both go through the same request settings, so the
 * timeout and the size cap are alike, and both turn each failure into a message for the user.
 */
#include "theme_update/download_release.hpp"

#include "theme_update/release_http.hpp"
#include "theme_update/unzip.hpp"
#include "theme_update/versions.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace velk::theme_update {

namespace {

ReleaseGet download_get(std::string url, std::vector<std::string> read_headers = {})
{
    return { .url = std::move(url), .timeout = download_timeout, .body_cap = download_body_cap, .read_headers = std::move(read_headers) };
}

std::expected<Download, std::string> from_github(Theme const& theme, std::string const& repo,
    std::optional<std::string> const& version)
{
    // The host route can ask for the newest release by leaving the version out, but a zipball
    // address needs a tag.
    if (!version)
        return std::unexpected("A GitHub release is downloaded by its tag.");
    // Version 1.2.0 is tried as the tag "1.2.0" and then as "v1.2.0". Only a 404 moves on to the
    // second spelling; any other answer ends the search at once, so a rate limit is not reported
    // as a missing release. The result carries the version as asked for, without the added "v".
    for (auto const& tag : { *version, "v" + *version }) {
        auto const url = github_address(repo, { "zipball", tag });
        if (!url)
            return std::unexpected(url.error());
        auto reply = release_get(download_get(*url));
        if (!reply)
            return std::unexpected(std::string(unreachable_error));
        switch (reply->status) {
        case 404: continue;
        case 403:
        case 429: return std::unexpected("GitHub is limiting requests from this network. Try again in an hour.");
        case 200:
            if (reply->over_cap)
                return std::unexpected(std::string(too_large_error));
            return Download { std::move(reply->body), *version };
        default: return std::unexpected(fmt::format("GitHub answered {}. Try again in a minute.", reply->status));
        }
    }
    return std::unexpected(fmt::format("{} {} is not on GitHub.", theme.name, *version));
}

// The "x-version" header trimmed; one holding anything but visible ASCII and spaces is no version.
std::string served_version(std::vector<net::Header> const& headers)
{
    if (headers.empty())
        return {};
    std::string_view value = headers.front().value;
    while (value.starts_with(' '))
        value.remove_prefix(1);
    while (value.ends_with(' '))
        value.remove_suffix(1);
    // Bytes of 0x80 and above fail this test whether char is signed or not: as signed they are
    // negative, as unsigned they are too large. Tabs fail too.
    if (!std::ranges::all_of(value, [](char c) { return c >= 0x20 && c < 0x7F; }))
        return {};
    return std::string(value);
}

std::expected<Download, std::string> from_host(HostSource const& source, std::optional<std::string> const& version)
{
    std::vector<std::pair<std::string, std::string>> query { { "product", source.product } };
    if (version)
        query.emplace_back("version", *version);
    auto const url = host_address(source.host, "/download", query);
    if (!url)
        return std::unexpected(url.error());
    auto reply = release_get(download_get(*url, { "x-version" }));
    if (!reply)
        return std::unexpected(std::string(unreachable_error));
    if (reply->status != 200)
        return std::unexpected(fmt::format("The update server answered {}. Try again in a minute.", reply->status));
    auto served = served_version(reply->headers);
    // The host's own header decides, not the request, so a server that ignores the version
    // parameter and sends its newest release is not mistaken for the one asked for. With no
    // version given, whatever was served is accepted.
    if (version && compare_versions(served, *version) != std::strong_ordering::equal)
        return std::unexpected("That version is not offered.");
    if (reply->over_cap)
        return std::unexpected(std::string(too_large_error));
    return Download { std::move(reply->body), std::move(served) };
}

}

std::expected<Download, std::string> download_release(Theme const& theme, std::optional<std::string> const& version)
{
    if (auto const* github = std::get_if<GitHubSource>(&theme.source))
        return from_github(theme, github->repo, version);
    return from_host(std::get<HostSource>(theme.source), version);
}

}
