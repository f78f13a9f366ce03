/*
 * Asks where a theme is published for its newest version and compares the answer with the version
 * the site carries. `check` resolves the site, detects its theme and passes it to
 * `latest_release`, which picks the GitHub or the release-host request by the kind of source the
 * theme holds. Both requests build an address, fetch it with `release_get` and read one text field
 * from the JSON reply. A step that fails returns its error text at once, and nothing is kept
 * between calls.
 */
#include "theme_update/latest_release.hpp"

#include "lib/json_depth.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/release_http.hpp"
#include "theme_update/versions.hpp"
#include "vault/scope.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace velk::theme_update {

namespace {

// A body that is not JSON, or not all of it (over the cap), reads as null.
nlohmann::json reply_json(ReleaseReply const& reply)
{
    // A body over the cap is not parsed even when the part that arrived happens to be valid JSON.
    if (reply.over_cap)
        return nullptr;
    auto parsed = parse_json_within(reply.body);
    return parsed ? std::move(*parsed) : nlohmann::json(nullptr);
}

std::optional<std::string> string_field(nlohmann::json const& object, char const* key)
{
    // The null that `reply_json` gives for an unreadable body ends here as nothing, and so does an
    // array or a bare value.
    if (!object.is_object())
        return std::nullopt;
    auto const field = object.find(key);
    if (field == object.end() || !field->is_string())
        return std::nullopt;
    return field->get<std::string>();
}

std::expected<std::string, std::string> github_latest(Theme const& theme, std::string const& repo)
{
    auto const url = github_address(repo, { "releases", "latest" });
    if (!url)
        return std::unexpected(url.error());
    auto const reply = release_get({ .url = *url, .headers = { { "Accept", "application/vnd.github+json" } } });
    if (!reply)
        return std::unexpected(std::string(unreachable_error));
    switch (reply->status) {
    case 200: {
        // An unreadable body, a missing tag and a tag that is not text all arrive here as nothing,
        // so one test of the result covers them.
        auto version = clean_version(string_field(reply_json(*reply), "tag_name"));
        if (!version)
            return std::unexpected("GitHub sent a reply Velk could not read.");
        return *version;
    }
    case 404: return std::unexpected(fmt::format("{} has no releases yet.", theme.name));
    case 403:
    case 429: return std::unexpected("GitHub is limiting requests from this network. Try again in an hour.");
    default: return std::unexpected(fmt::format("GitHub answered {}. Try again in a minute.", reply->status));
    }
}

std::expected<std::string, std::string> host_latest(Theme const& theme, HostSource const& source)
{
    // The product goes through the form encoder: left raw, a "&" or "#" in it would change the query.
    auto const url = host_address(source.host, "/latest", { { "product", source.product } });
    if (!url)
        return std::unexpected(url.error());
    auto const reply = release_get({ .url = *url });
    if (!reply)
        return std::unexpected(std::string(unreachable_error));
    // Read before the status is looked at, because a failure reply is used too: the default case
    // takes the server's own "error" text from this body.
    auto const body = reply_json(*reply);
    switch (reply->status) {
    case 200: {
        auto const version = string_field(body, "version");
        // A missing version and one made of nothing but spaces both end up empty and get the same
        // error. `trimmed` is only a view, so the answer is copied into a string of its own.
        auto const trimmed = version ? text::trim_unicode_space(*version) : std::string_view {};
        if (trimmed.empty())
            return std::unexpected("The update server sent a reply Velk could not read.");
        return std::string(trimmed);
    }
    case 400:
    case 404: return std::unexpected(fmt::format("No {} updates have been published yet.", theme.name));
    default: return std::unexpected(server_error(body, "The update server could not answer. Try again in a minute."));
    }
}

}

void to_json(nlohmann::json& json, Latest const& latest)
{
    json = nlohmann::json::object();
    json["current"] = latest.current;
    json["latest"] = latest.latest;
    json["newer"] = latest.newer;
}

std::string server_error(nlohmann::json const& reply, std::string const& fallback)
{
    return string_field(reply, "error").value_or(fallback);
}

std::expected<std::string, std::string> latest_release(Theme const& theme)
{
    if (auto const* github = std::get_if<GitHubSource>(&theme.source))
        return github_latest(theme, github->repo);
    // `std::get` throws when the variant holds something else, so a further kind of source needs
    // its own branch before this line.
    return host_latest(theme, std::get<HostSource>(theme.source));
}

std::expected<Latest, std::string> check(std::string const& root, std::optional<std::string> const& choice)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    auto const theme = detect(*resolved, choice);
    if (!theme)
        return std::unexpected("Velk does not know which theme this site is built on.");
    auto const latest = latest_release(*theme);
    if (!latest)
        return std::unexpected(latest.error());
    // The published version is the left operand: with 1.2.0 on the site and 1.3.0 published
    // `newer` is true, while an equal or older release gives false and is still a successful
    // answer.
    return Latest { theme->version, *latest, compare_versions(*latest, theme->version) == std::strong_ordering::greater };
}

}
