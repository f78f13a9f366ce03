#include "astro/route_probe.hpp"

#include "net/http_client.hpp"
#include "text/utf8_text.hpp"

#include <chrono>
#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace velk::astro {

namespace {

constexpr auto probe_timeout = std::chrono::seconds(3);
constexpr std::string_view dev_server_only = "probe is dev-server only";

struct CurlUrlFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

std::optional<std::string> url_part(CURLU* handle, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// The dev server's address as its parts, checked: http, a loopback host, no user.
struct DevServerAddress {
    std::string host;
    std::optional<std::string> port;
    // The base path without trailing "/" ("" for the root).
    std::string path;
};

std::optional<DevServerAddress> parse_dev_server(std::string const& text)
{
    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto const scheme = url_part(url.get(), CURLUPART_SCHEME);
    auto const host = url_part(url.get(), CURLUPART_HOST);
    auto const user = url_part(url.get(), CURLUPART_USER);
    if (!scheme || text::ascii_lower(*scheme) != "http" || !host || (user && !user->empty()))
        return std::nullopt;
    auto const lower_host = text::ascii_lower(*host);
    if (lower_host != "localhost" && lower_host != "127.0.0.1" && lower_host != "[::1]")
        return std::nullopt;
    DevServerAddress address { lower_host, url_part(url.get(), CURLUPART_PORT), url_part(url.get(), CURLUPART_PATH).value_or("") };
    while (address.path.ends_with('/'))
        address.path.pop_back();
    return address;
}

// A route's bytes as a request target may carry them: bytes outside visible ASCII and the few characters
// a path must not hold bare are percent-encoded; everything else, "%" included, is sent as written.
std::string encode_path(std::string_view route)
{
    std::string out;
    for (unsigned char const c : route) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}')
            out += fmt::format("%{:02X}", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// The request's address, built from the checked parts, and checked again once built: a route can add a
// path but never another host or a user.
std::optional<std::string> request_url(DevServerAddress const& address, std::string_view route)
{
    auto url = "http://" + address.host + (address.port ? ":" + *address.port : "") + address.path + encode_path(route);
    auto const check = parse_dev_server(url);
    if (!check || check->host != address.host || check->port != address.port)
        return std::nullopt;
    return url;
}

bool is_visible_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
}

}

void to_json(nlohmann::json& out, RouteProbe const& probe)
{
    out = nlohmann::json::object();
    out["route"] = probe.route ? nlohmann::json(*probe.route) : nlohmann::json(nullptr);
    out["serverAnswered"] = probe.server_answered;
    out["unanswered"] = probe.unanswered;
}

std::expected<RouteProbe, std::string> probe_routes(std::string const& base, std::vector<std::string> const& routes)
{
    auto const address = parse_dev_server(base);
    if (!address)
        return std::unexpected(std::string(dev_server_only));
    std::string_view prefix = base;
    while (prefix.ends_with('/'))
        prefix.remove_suffix(1);

    RouteProbe probe;
    for (auto const& route : routes) {
        if (!route.starts_with('/'))
            continue;
        auto const url = request_url(*address, route);
        if (!url) {
            probe.unanswered = true;
            continue;
        }
        net::Request request { .url = *url, .timeout = probe_timeout, .use_proxy = false };
        // The body is never wanted: only the status and the Location say what the server serves.
        auto const answer = net::fetch(request, [](net::ResponseHead const&) -> std::expected<net::BodyAction, std::string> {
            return net::BodyAction::Skip;
        });
        if (!answer) {
            probe.unanswered = true;
            continue;
        }
        auto const& head = answer->head;
        if (head.status >= 200 && head.status <= 299) {
            probe.route = route;
            probe.server_answered = true;
            return probe;
        }
        if (head.status >= 300 && head.status <= 399 && head.location && is_visible_ascii(*head.location)) {
            std::string_view target = *head.location;
            if (target.starts_with(prefix))
                target.remove_prefix(prefix.size());
            if (target.starts_with('/') && !target.starts_with("//")) {
                probe.route = std::string(target);
                probe.server_answered = true;
                return probe;
            }
        }
        probe.server_answered = true;
    }
    return probe;
}

}
