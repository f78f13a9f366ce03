#pragma once

#include <chrono>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// The update check: Velk on Linux reads the release feed and offers the download page; it never downloads or
// installs anything itself.
namespace velk::shell {

// The addresses the build was configured with.
struct AppLinks {
    std::string feed;
    std::string download;
    std::string docs;
    std::string changelog;
};

AppLinks app_links();

// A release newer than the running one, as the feed describes it.
struct UpdateOffer {
    std::string version;
    // The feed's release notes, trimmed; empty when it has none.
    std::string notes;
    std::optional<std::string> date;
};

void to_json(nlohmann::json& out, UpdateOffer const& offer);

// Reads the feed `feed_url` (a latest.json: {"version", "notes", "pub_date", ...}) over HTTPS, with verified TLS,
// a time limit, a capped body and https redirects only. Answers the offer when the feed names a version above
// `running`, nothing when it does not, and a sentence when the feed cannot be reached or read in `timeout`.
std::expected<std::optional<UpdateOffer>, std::string> check_for_update(std::string const& feed_url, std::string_view running,
    std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The same against the configured feed (or, for tests only, VELK_TEST_UPDATE_FEED) and this build's version.
std::expected<std::optional<UpdateOffer>, std::string> check_for_update();

}
