/*
 * Runs fetch() against fake servers on the loopback address and checks both ends: the response or
 * error that comes back, and the request lines and headers the server logged. Requests start from
 * get(), and a test then changes the fields it is about. Routes have to be set before the fetch
 * that needs them. Where two servers run, their logs show which one a request reached.
 */
#include "net/fake_server.hpp"
#include "net/http_client.hpp"

#include <gtest/gtest.h>

namespace velk::net {
namespace {

using test::FakeServer;
using test::ScopedEnv;
using namespace std::chrono_literals;

// The proxy is off so that settings in the environment can't divert loopback requests. The cap of
// 1000 bytes is what the body tests count against.
Request get(std::string url, std::size_t cap = 1000)
{
    return { .url = std::move(url), .timeout = 5s, .use_proxy = false, .body_cap = cap };
}

Request with_header(std::string url, Header header)
{
    auto request = get(std::move(url));
    request.headers = { std::move(header) };
    return request;
}

std::string fill(std::size_t count) { return std::string(count, 'A'); }

TEST(Fetch, AnswersStatusHeadAndBodyAndSendsNoUserAgent)
{
    FakeServer server;
    // In nlohmann::json a braced list whose elements are all pairs starting with a string becomes
    // an object, so these nested braces form a map from target to route, and the headers a map
    // from name to value.
    server.set_routes({ { "/pic", { { "status", 200 }, { "headers", { { "Content-Type", "image/png; q=1" }, { "X-Version", " 3.2 " } } },
                                      { "body", "PNGDATA" } } } });
    auto request = get(server.url("/pic"));
    request.headers = { { "X-Probe", "1" } };
    // Names are matched without regard to letter case and come back spelled as asked for here. The
    // header that was not sent gets no entry, so one is left, with the spaces around its value
    // trimmed.
    request.read_headers = { "x-version", "x-missing" };
    auto const response = fetch(request);
    // Asserted, not just expected: the lines below dereference the response, which is undefined
    // when it holds an error.
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->head.status, 200);
    EXPECT_EQ(response->head.url, server.url("/pic"));
    EXPECT_EQ(response->head.content_type, "image/png; q=1");
    EXPECT_EQ(response->head.declared_length, 7u);
    ASSERT_EQ(response->head.headers.size(), 1u);
    EXPECT_EQ(response->head.headers[0].name, "x-version");
    EXPECT_EQ(response->head.headers[0].value, "3.2");
    EXPECT_EQ(response->body, "PNGDATA");
    EXPECT_FALSE(response->over_cap);
    auto const logged = server.requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["line"], "GET /pic HTTP/1.1");
    EXPECT_FALSE(FakeServer::header(logged[0], "User-Agent"));
    EXPECT_EQ(FakeServer::header(logged[0], "X-Probe"), "1");
}

// The cap is 1000 bytes here; a body is read to one byte past it and no further, declared or not.
TEST(Fetch, BodyCapHoldsForDeclaredAndChunkedBodies)
{
    FakeServer server;
    // The last route declares 50,000,000 bytes but has only 10 to send, so a refusal there can
    // only come from the declared length.
    server.set_routes({
        { "/exact", { { "body", fill(1000) } } },
        { "/exact-chunked", { { "body", fill(1000) }, { "chunked", true } } },
        { "/over-chunked", { { "fill", { { "byte", 65 }, { "count", 5'000'000 } } }, { "chunked", true } } },
        { "/declared-over", { { "body", fill(1001) } } },
        { "/lying-length", { { "body", fill(10) }, { "length", 50'000'000 } } },
    });
    for (auto const* target : { "/exact", "/exact-chunked" }) {
        auto const response = fetch(get(server.url(target)));
        ASSERT_TRUE(response) << target << ": " << response.error();
        EXPECT_EQ(response->body.size(), 1000u) << target;
        EXPECT_FALSE(response->over_cap) << target;
    }
    auto const over = fetch(get(server.url("/over-chunked")));
    ASSERT_TRUE(over) << over.error();
    EXPECT_TRUE(over->over_cap);
    // The one byte past the cap of 1000 is what tells a body that is too long from one that fits
    // exactly, as the two exact routes do.
    EXPECT_EQ(over->body.size(), 1001u);
    EXPECT_FALSE(over->head.declared_length);
    for (auto const* target : { "/declared-over", "/lying-length" }) {
        bool read_any = false;
        auto const refused = fetch(get(server.url(target)), [&](ResponseHead const&) -> std::expected<BodyAction, std::string> {
            read_any = true;
            return BodyAction::Read;
        });
        ASSERT_FALSE(refused) << target;
        // A declared length over the cap makes the whole fetch fail, unlike the chunked body
        // above, which succeeds with over_cap set.
        EXPECT_EQ(refused.error(), "request or response body error for url (" + server.url(target) + ")");
        EXPECT_TRUE(read_any) << "the caller's check runs before the length check";
    }
}

TEST(Fetch, HeadRequestsReadNoBodyWhateverTheLength)
{
    FakeServer server;
    server.set_routes({ { "/big", { { "fill", { { "byte", 65 }, { "count", 5000 } } } } } });
    // The cap of 10 is far below the declared 5000, yet the request succeeds, because the length
    // of a body that is never read is not held against the cap.
    auto request = get(server.url("/big"), 10);
    request.method = Method::Head;
    auto const response = fetch(request);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->head.status, 200);
    EXPECT_EQ(response->head.declared_length, 5000u);
    EXPECT_EQ(response->body, "");
    EXPECT_EQ(server.requests().at(0)["line"], "HEAD /big HTTP/1.1");
}

TEST(Fetch, HeadCheckRefusesOrSkipsBeforeTheBody)
{
    FakeServer server;
    server.set_routes({ { "/page", { { "headers", { { "Content-Type", "text/html" } } }, { "body", "<html>" } } },
        { "/empty", { { "status", 204 } } } });
    // The callback's own error becomes the error of the fetch, after redaction: the user info u:p
    // and the value of key are each replaced by ***. Dereferencing the content type relies on the
    // route sending one.
    auto const refused = fetch(get(server.url("/page")), [](ResponseHead const& head) -> std::expected<BodyAction, std::string> {
        return std::unexpected("refused " + *head.content_type + " from http://u:p@x/?key=k");
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "refused text/html from http://***@x/?key=***");

    // Skip is a success with an empty body, not an error.
    auto const skipped = fetch(get(server.url("/page")), [](ResponseHead const&) -> std::expected<BodyAction, std::string> {
        return BodyAction::Skip;
    });
    ASSERT_TRUE(skipped) << skipped.error();
    EXPECT_EQ(skipped->body, "");

    // An answer without a body is checked too.
    auto const empty = fetch(get(server.url("/empty")), [](ResponseHead const& head) -> std::expected<BodyAction, std::string> {
        return std::unexpected("saw " + std::to_string(head.status));
    });
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "saw 204");
}

TEST(Fetch, ManualRedirectsReportTheirResolvedTarget)
{
    FakeServer server;
    server.set_routes({
        { "/rel", { { "status", 302 }, { "headers", { { "Location", "next?a=1" } } } } },
        { "/ftp", { { "status", 301 }, { "headers", { { "Location", "ftp://127.0.0.1/x.png" } } } } },
        { "/none", { { "status", 302 } } },
    });
    struct Case {
        char const* target;
        long status;
        std::optional<std::string> redirect;
    };
    // The relative "next?a=1" is resolved against /rel and gives /next?a=1. The ftp target is
    // reported although it is not HTTP, and a 302 without a Location leaves the redirect empty.
    for (auto const& [target, status, redirect] : std::initializer_list<Case> {
             { "/rel", 302, server.url("/next?a=1") },
             { "/ftp", 301, "ftp://127.0.0.1/x.png" },
             { "/none", 302, std::nullopt },
         }) {
        auto const response = fetch(get(server.url(target)));
        ASSERT_TRUE(response) << target << ": " << response.error();
        EXPECT_EQ(response->head.status, status) << target;
        EXPECT_EQ(response->head.redirect_url, redirect) << target;
    }
    EXPECT_EQ(server.requests().size(), 3u) << "nothing is followed";
}

TEST(Fetch, FollowedRedirectsStopAtTheLimitAndAtOtherSchemes)
{
    FakeServer server;
    server.set_routes({
        { "/a", { { "status", 302 }, { "headers", { { "Location", "/b" } } } } },
        { "/b", { { "status", 307 }, { "headers", { { "Location", "/c" } } } } },
        { "/c", { { "body", "done" } } },
        { "/ftp", { { "status", 302 }, { "headers", { { "Location", "ftp://127.0.0.1/x" } } } } },
    });
    // Two hops lead from /a to the body: /a to /b, then /b to /c. The reported URL is that of the
    // last one.
    auto request = get(server.url("/a"));
    request.redirects = Redirects::Follow;
    auto const followed = fetch(request);
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ(followed->body, "done");
    EXPECT_EQ(followed->head.url, server.url("/c"));

    // One hop is now allowed, so /a to /b is followed and /b to /c is not; the error names /b,
    // where the chain stopped.
    request.max_redirects = 1;
    auto const too_many = fetch(request);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(), "error following redirect for url (" + server.url("/b") + ")");

    // The limit of 1 still applies, and this route needs a single hop, so the failure comes from
    // the ftp scheme and not from the count.
    request.url = server.url("/ftp");
    auto const other_scheme = fetch(request);
    ASSERT_FALSE(other_scheme);
    EXPECT_TRUE(other_scheme.error().starts_with("error following redirect for url (")) << other_scheme.error();
}

TEST(Fetch, AuthorizationGoesToTheFirstHostAndPortOnly)
{
    FakeServer other;
    other.set_routes({ { "/landing", { { "body", "[]" } } } });
    FakeServer server;
    server.set_routes({ { "/same", { { "status", 302 }, { "headers", { { "Location", "/landing" } } } } },
        { "/landing", { { "body", "[]" } } },
        { "/away", { { "status", 302 }, { "headers", { { "Location", other.url("/landing") } } } } } });
    for (auto const* target : { "/same", "/away" }) {
        auto request = get(server.url(target));
        request.redirects = Redirects::Follow;
        request.headers = { { "Authorization", "Client-ID secret" } };
        auto const response = fetch(request);
        ASSERT_TRUE(response) << target << ": " << response.error();
    }
    auto const here = server.requests();
    // The three are /same, the /landing it leads to, and /away. The fourth request, to the landing
    // page of /away, is in the other server's log.
    ASSERT_EQ(here.size(), 3u);
    for (auto const& logged : here)
        EXPECT_EQ(FakeServer::header(logged, "Authorization"), "Client-ID secret") << logged["line"];
    auto const there = other.requests();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_FALSE(FakeServer::header(there[0], "Authorization"));
}

TEST(Fetch, ProxiesComeFromTheEnvironmentUnlessTurnedOff)
{
    FakeServer proxy;
    // A client sends a plain HTTP proxy the full URL in the request line, so the route is keyed by
    // that URL and not by a path. Names under .invalid are reserved and never resolve, so the
    // answer can't come from a direct connection.
    proxy.set_routes({ { "http://photos.invalid/x", { { "body", "via proxy" } } } });
    FakeServer direct;
    direct.set_routes({ { "/x", { { "body", "direct" } } } });
    ScopedEnv http_proxy("http_proxy", proxy.url("").c_str());
    // An exemption list left in the environment could make the request go around the proxy, so
    // both spellings are overridden.
    ScopedEnv no_proxy("no_proxy", nullptr);
    ScopedEnv no_proxy_upper("NO_PROXY", nullptr);

    auto request = get("http://photos.invalid/x");
    request.use_proxy = true;
    auto const proxied = fetch(request);
    ASSERT_TRUE(proxied) << proxied.error();
    EXPECT_EQ(proxied->body, "via proxy");
    EXPECT_EQ(proxy.requests().at(0)["line"], "GET http://photos.invalid/x HTTP/1.1");

    // http_proxy is still set here; use_proxy being false in get() is what makes the request go
    // direct, and the proxy's log stays at one entry.
    auto const straight = fetch(get(direct.url("/x")));
    ASSERT_TRUE(straight) << straight.error();
    EXPECT_EQ(straight->body, "direct");
    EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST(Fetch, TlsIsVerifiedAgainstTheTestCaOnly)
{
    FakeServer server(FakeServer::Tls::Yes);
    server.set_routes({ { "/x", { { "body", "secure" } } } });
    {
        // The block limits this override to the first fetch, so the second runs without the test
        // CA and has to reject the same server.
        ScopedEnv ca("VELK_TEST_CA_FILE", server.ca_file().c_str());
        auto const trusted = fetch(get(server.url("/x")));
        ASSERT_TRUE(trusted) << trusted.error();
        EXPECT_EQ(trusted->body, "secure");
    }
    ScopedEnv ca("VELK_TEST_CA_FILE", nullptr);
    auto const untrusted = fetch(get(server.url("/x")));
    ASSERT_FALSE(untrusted);
    EXPECT_EQ(untrusted.error(), "error sending request for url (" + server.url("/x") + ")");
}

TEST(Fetch, ClientFailuresAreOneRedactedSentence)
{
    FakeServer server;
    server.set_routes({ { "/slow", { { "delay", 2 }, { "body", "late" } } } });
    auto slow = get(server.url("/slow?key=abc"));
    // Well under the 2 seconds the route waits before it answers.
    slow.timeout = 300ms;
    // Holds the port without listening on it, so it has to stay in scope until the loop is done.
    test::ClosedPort closed;
    auto const closed_port = closed.port();
    struct Case {
        Request request;
        std::string expected;
    };
    // Timeouts and refused connections read as sending errors; a scheme other than HTTP, a line
    // break in a header value and an unparsable address read as builder errors. The line break
    // matters because it would end the header and start another one. User info and the value of
    // key are masked, while text that is not an address is repeated as it stands.
    for (auto const& [request, expected] : std::initializer_list<Case> {
             { slow, "error sending request for url (" + server.url("/slow?key=***") + ")" },
             { get(fmt::format("http://user:pw@127.0.0.1:{}/x?key=abc", closed_port)),
                 fmt::format("error sending request for url (http://***@127.0.0.1:{}/x?key=***)", closed_port) },
             { get("ftp://127.0.0.1/x"), "builder error for url (ftp://127.0.0.1/x)" },
             { with_header(server.url("/x"), { "Authorization", "key\r\nX-Injected: 1" }),
                 "builder error for url (" + server.url("/x") + ")" },
             { get("not an address"), "builder error for url (not an address)" },
         }) {
        auto const response = fetch(request);
        ASSERT_FALSE(response) << request.url;
        EXPECT_EQ(response.error(), expected);
    }
}

}
}
