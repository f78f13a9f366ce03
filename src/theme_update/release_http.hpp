#pragma once

#include "net/http_client.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The requests of theme updates: release lookups and downloads over the core's one HTTP client.
namespace velk::theme_update {

inline constexpr std::chrono::seconds lookup_timeout { 20 };
inline constexpr std::chrono::seconds download_timeout { 300 };
inline constexpr std::size_t lookup_body_cap = 1'048'576;
inline constexpr std::size_t download_body_cap = 268'435'456;
inline constexpr long max_release_redirects = 5;

inline constexpr std::string_view unreachable_error
    = "Velk could not reach the theme's update server. Check your connection and try again.";

struct ReleaseGet {
    std::string url;
    std::vector<net::Header> headers;
    std::chrono::milliseconds timeout { lookup_timeout };
    std::size_t body_cap { lookup_body_cap };
    std::vector<std::string> read_headers;
};

struct ReleaseReply {
    long status { 0 };
    std::string body;
    // More than the cap was sent or declared; the body is not the whole answer then.
    bool over_cap { false };
    std::vector<net::Header> headers;
};

// One GET with Velk's User-Agent, verified TLS and the environment's proxies, following at most five
// redirects, each only to https: a redirect to plain http would let anyone on the path swap the archive
// whose code install and build then run. The time-out covers every hop. Nothing when no answer came
// (no connection, TLS, time-out, a refused or sixth redirect).
std::optional<ReleaseReply> release_get(ReleaseGet const& request);

// `base` (no trailing "/") followed by "/", the "/"-separated parts each escaped as one path segment, read
// back through libcurl's URL parser. Fails with the parser's description.
std::expected<std::string, std::string> address_with_segments(std::string const& base, std::vector<std::string> const& parts);

// The GitHub REST API's address of `repo` ("owner/name", each part one escaped segment) followed by `tail`.
std::expected<std::string, std::string> github_address(std::string const& repo, std::vector<std::string> const& tail);

// "https://" and `host` (trailing "/" dropped), `path`, then each name=value pair form-encoded into the query.
std::expected<std::string, std::string> host_address(std::string_view host, std::string_view path,
    std::vector<std::pair<std::string, std::string>> const& query);

}
