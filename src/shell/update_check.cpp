/*
 * Asks a release feed whether a version newer than the running one exists. The short
 * check_for_update picks the feed address and running version, and the long one fetches, validates
 * and compares. Its result has three forms: an error sentence, an empty optional for nothing
 * newer, or an offer, which to_json turns into the object the interface receives. Nothing is
 * downloaded beyond the feed itself.
 */
#include "shell/update_check.hpp"

#include "lib/product.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/release_http.hpp"
#include "theme_update/versions.hpp"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#ifndef VELK_UPDATE_FEED_URL
// This address and the three below are defaults; a build that defines the macro itself keeps its
// own.
#define VELK_UPDATE_FEED_URL "https://velk.dev/latest.json"
#endif
#ifndef VELK_DOWNLOAD_URL
#define VELK_DOWNLOAD_URL "https://velk.dev/download"
#endif
#ifndef VELK_DOCS_URL
#define VELK_DOCS_URL "https://velk.dev/docs"
#endif
#ifndef VELK_CHANGELOG_URL
#define VELK_CHANGELOG_URL "https://velk.dev/changelog"
#endif

namespace velk::shell {

namespace {

// A feed is a few hundred bytes; anything near this is not one.
constexpr std::size_t feed_body_cap = 262'144;

constexpr std::string_view unreachable = "Velk could not reach its update server. Check your connection and try again.";
constexpr std::string_view unreadable = "The update server's answer is not a release Velk can read.";

// "1.2.3", optionally after a "v" and before a "-" or "+" suffix: what the version order can compare.
bool looks_like_version(std::string_view text)
{
    // One "v" is skipped, so "v1.2.3" is judged by its "1".
    if (text.starts_with('v'))
        text.remove_prefix(1);
    // The cast matters: std::isdigit is undefined for negative values, which a plain char outside
    // ASCII can have.
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.front()));
}

}

AppLinks app_links()
{
    return { VELK_UPDATE_FEED_URL, VELK_DOWNLOAD_URL, VELK_DOCS_URL, VELK_CHANGELOG_URL };
}

void to_json(nlohmann::json& out, UpdateOffer const& offer)
{
    out = { { "version", offer.version }, { "notes", offer.notes } };
    // The key is present even without a date, as null, so readers need not test for it.
    out["date"] = offer.date ? nlohmann::json(*offer.date) : nlohmann::json(nullptr);
}

std::expected<std::optional<UpdateOffer>, std::string> check_for_update(std::string const& feed_url, std::string_view running,
    std::chrono::milliseconds timeout)
{
    auto const reply = theme_update::release_get(
        { .url = feed_url, .headers = { { "Accept", "application/json" } }, .timeout = timeout, .body_cap = feed_body_cap });
    if (!reply)
        return std::unexpected(std::string(unreachable));
    if (reply->status != 200)
        return std::unexpected(fmt::format("The update server answered with status {}.", reply->status));
    // A body over the cap is refused before parsing.
    if (reply->over_cap)
        return std::unexpected(std::string(unreadable));

    // Exceptions are turned off; text that is not JSON gives a discarded value, which fails the
    // is_object test below.
    auto const feed = nlohmann::json::parse(reply->body, nullptr, false);
    // The order matters: indexing a const object needs the key to exist, so contains comes before
    // the lookup.
    if (!feed.is_object() || !feed.contains("version") || !feed["version"].is_string())
        return std::unexpected(std::string(unreadable));
    auto const version = std::string(text::trim_unicode_space(feed["version"].get<std::string>()));
    if (!looks_like_version(version))
        return std::unexpected(std::string(unreadable));
    // The same version or an older one in the feed is no update, and no error either.
    if (theme_update::compare_versions(version, running) <= 0)
        return std::nullopt;

    UpdateOffer offer { .version = version, .notes = {}, .date = std::nullopt };
    // Notes and date are optional: a missing or wrongly typed one is left out and the offer still
    // stands.
    if (auto notes = feed.find("notes"); notes != feed.end() && notes->is_string())
        offer.notes = std::string(text::trim_unicode_space(notes->get<std::string>()));
    if (auto date = feed.find("pub_date"); date != feed.end() && date->is_string())
        offer.date = date->get<std::string>();
    return offer;
}

std::expected<std::optional<UpdateOffer>, std::string> check_for_update()
{
    auto const* test_feed = std::getenv("VELK_TEST_UPDATE_FEED");
    // An empty variable counts as unset, so the built-in feed is used.
    auto const feed = test_feed && *test_feed ? std::string(test_feed) : app_links().feed;
    return check_for_update(feed, product_version);
}

}
