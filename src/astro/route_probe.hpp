#pragma once

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// Asking the site's running dev server which form of a route it answers. Only the local dev server is
// ever asked: plain http to localhost, 127.0.0.1 or [::1], straight (no proxy), 3 s per request, no
// redirect followed.
namespace velk::astro {

struct RouteProbe {
    // The candidate that answered with a success status, or the local path a redirect named.
    std::optional<std::string> route;
    // A route was found, or some probe got an HTTP answer of any status.
    bool server_answered { false };
    // Some probe got no HTTP answer (refused, timed out, broken).
    bool unanswered { false };

    bool operator==(RouteProbe const&) const = default;
};

void to_json(nlohmann::json&, RouteProbe const&);

// GETs `base` followed by each route (those starting with "/") in turn and stops at the first success or
// at the first redirect to a local path. Fails with "probe is dev-server only" for any other base.
std::expected<RouteProbe, std::string> probe_routes(std::string const& base, std::vector<std::string> const& routes);

}
