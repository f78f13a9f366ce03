#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The core's one HTTP client, over libcurl. Every exchange:
// - verifies TLS (peer and host); a test may name its own CA file in VELK_TEST_CA_FILE, read only for that;
// - goes through the environment's proxy variables (http_proxy, https_proxy, all_proxy, no_proxy) unless the
//   request turns proxies off, as loopback requests do;
// - sends no User-Agent and no header but those of the request; headers are never logged;
// - speaks only http and https, redirects included;
// - reads the body into memory, never more than the request's cap plus one byte;
// - answers every failure as one sentence that has passed the secret redactor.
namespace velk::net {

enum class Method { Get, Head };

// How a 3xx answer is treated.
enum class Redirects {
    // The 3xx is the answer: its target, resolved against the request, is in ResponseHead::redirect_url,
    // and the caller decides whether to follow (with its own rules) by making the next request.
    Manual,
    // libcurl follows up to Request::max_redirects, to http(s) only. A custom Authorization header goes to
    // the first host and port only, never to another one a redirect names.
    Follow,
};

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string url;
    Method method { Method::Get };
    std::vector<Header> headers;
    // The whole exchange, body included.
    std::chrono::milliseconds timeout { 30'000 };
    // Connecting alone; by default the whole time-out.
    std::optional<std::chrono::milliseconds> connect_timeout;
    Redirects redirects { Redirects::Manual };
    long max_redirects { 10 };
    // False sends the request straight to its host whatever the environment says.
    bool use_proxy { true };
    // The largest body wanted; one byte more is read so the caller can tell "more than the cap" apart.
    std::size_t body_cap { 0 };
    // Names of answer headers the caller reads (ResponseHead::headers); no other header is kept.
    std::vector<std::string> read_headers;
};

// What is known once the status line and headers of the final answer have arrived.
struct ResponseHead {
    long status { 0 };
    // The address that answered (after libcurl's redirects when it follows them).
    std::string url;
    // The first Content-Type header's raw value, when one was sent.
    std::optional<std::string> content_type;
    // The Content-Length the answer declared, when it declared one.
    std::optional<std::uint64_t> declared_length;
    // For a 3xx under Redirects::Manual: the Location resolved to an absolute address, when it parses.
    std::optional<std::string> redirect_url;
    // For a 3xx under Redirects::Manual: the Location header's value as the server sent it, for callers
    // whose rules read the written form (a local path, "//host").
    std::optional<std::string> location;
    // The first value of each header named in Request::read_headers that the answer sent, in that order,
    // under the name as the request spelled it.
    std::vector<Header> headers;
};

// Called once per exchange with the head, before any body byte is kept: answer Read to take the body,
// Skip to end the exchange here (the body stays empty), or a message to refuse the answer (the exchange
// ends and fetch fails with that message, redacted).
enum class BodyAction { Read, Skip };
using HeadCheck = std::function<std::expected<BodyAction, std::string>(ResponseHead const&)>;

struct Response {
    ResponseHead head;
    // At most body_cap + 1 bytes.
    std::string body;
    // True when more than body_cap bytes arrived; the rest was never read.
    bool over_cap { false };
};

// True when `url` parses (by libcurl) as an absolute address whose scheme is http or https.
bool is_web_address(std::string const& url);

// One exchange. Fails with the head check's message, or with the client's sentence (client_errors.hpp):
// "error sending request for url (...)" and the others. A declared length above the cap is refused as a
// body error before the body is read, after the head check had its say (not for HEAD, which reads no
// body). A header whose name or value holds a control character (tab in a value aside) is a builder error.
std::expected<Response, std::string> fetch(Request const& request, HeadCheck const& check = {});

}
