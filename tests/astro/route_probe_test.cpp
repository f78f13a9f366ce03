/*
 * Runs probe_routes against a fake server on the loopback address and checks which candidate route
 * it settles on. Routes are tried in order until one succeeds or redirects within the same server.
 * The result is compared as three values: the route found, whether the server answered at all, and
 * whether a request went without an answer. The server records its requests, so the tests also
 * check what was never asked for. Its routes have to be set before the probe runs.
 */
#include "astro/route_probe.hpp"
#include "net/fake_server.hpp"
#include "support/scoped_env.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velk::astro;
using nlohmann::json;
using velk::test::FakeServer;

namespace {

class ProbeRoutes : public ::testing::Test {
protected:
    std::string base(std::string_view path = "") const { return fmt::format("http://127.0.0.1:{}{}", server.port(), path); }
    // An empty `with_base` stands for the fake server's own address. An error is recorded as a
    // test failure and replaced by an empty result, so tests that expect a refusal call
    // probe_routes directly.
    RouteProbe probe(std::vector<std::string> const& routes, std::string const& with_base = {})
    {
        auto const found = probe_routes(with_base.empty() ? base() : with_base, routes);
        EXPECT_TRUE(found) << found.error();
        return found.value_or(RouteProbe {});
    }
    // The request targets the server has seen, oldest first.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (auto const& request : server.requests()) {
            auto const line = request.at("line").get<std::string>();
            // Cuts the target out of a request line by skipping the four characters of "GET " and
            // stopping at the last space. For `GET /a/ HTTP/1.1` that space is at 7, so three
            // characters from 4 on give `/a/`.
            out.push_back(line.substr(4, line.rfind(' ') - 4));
        }
        return out;
    }
    // The JSON library turns a brace list of pairs that start with a string into an object, so
    // `headers` becomes an object with the single key `Location`.
    static json redirect(std::string const& location) { return { { "status", 302 }, { "headers", { { "Location", location } } } }; }

    // Each test gets its own fixture object and so its own server, with no requests from earlier
    // tests in its record.
    FakeServer server;
};

// A loopback port with nothing listening on it.
int closed_port()
{
    int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the system picks a free one on bind. `getsockname` then reads
    // which port it was, before the socket is closed.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}

TEST_F(ProbeRoutes, StopsAtTheFirstSuccess)
{
    // `/blog/post` has no entry, so it is answered as not found and the probe moves on. `/other/`
    // would succeed as well, but is never reached.
    server.set_routes({ { "/blog/post/", { { "status", 200 }, { "body", "page" } } }, { "/other/", { { "status", 200 } } } });
    EXPECT_EQ(probe({ "/blog/post", "/blog/post/", "/other/" }), (RouteProbe { "/blog/post/", true, false }));
    EXPECT_EQ(targets(), (std::vector<std::string> { "/blog/post", "/blog/post/" }));
}

TEST_F(ProbeRoutes, NotFoundEverywhereIsASettledNothing)
{
    // Two refusals still count as answers. With no usable route nothing is sent, so the result
    // shows neither an answer nor a missing one.
    EXPECT_EQ(probe({ "/a", "/a/" }), (RouteProbe { std::nullopt, true, false }));
    EXPECT_EQ(probe({}), (RouteProbe { std::nullopt, false, false }));
    EXPECT_EQ(probe({ "no-slash", "" }), (RouteProbe { std::nullopt, false, false }));
    EXPECT_EQ(targets().size(), 2u) << "a route without a leading slash is never requested";
}

TEST_F(ProbeRoutes, ALocalRedirectNamesTheRouteWithoutRequestingIt)
{
    // A redirect target with a path alone keeps its query string, while a full URL on the same
    // host and port is reduced to its path.
    server.set_routes({ { "/a", redirect("/a/?x=1") }, { "/b", redirect(base("/b/")) } });
    EXPECT_EQ(probe({ "/a", "/never" }), (RouteProbe { "/a/?x=1", true, false }));
    EXPECT_EQ(probe({ "/b" }), (RouteProbe { "/b/", true, false }));
    EXPECT_EQ(targets(), (std::vector<std::string> { "/a", "/b" }));
}

TEST_F(ProbeRoutes, ARedirectElsewhereIsOnlyAnAnswer)
{
    server.set_routes({ { "/host", redirect("http://example.com/host/") }, { "/proto", redirect("//example.com/p/") },
        { "/relative", redirect("relative/") }, { "/port", redirect(base("0/x")) } });
    EXPECT_EQ(probe({ "/host", "/proto", "/relative", "/port" }), (RouteProbe { std::nullopt, true, false }));
    EXPECT_EQ(targets(), (std::vector<std::string> { "/host", "/proto", "/relative", "/port" }));
}

TEST_F(ProbeRoutes, ASlowAnswerRunsOutOfTime)
{
    server.set_routes({ { "/slow", { { "status", 200 }, { "delay", 6 } } }, { "/fast/", { { "status", 200 } } } });
    auto const started = std::chrono::steady_clock::now();
    // Both flags are set: `/slow` ran out of time and `/fast/` answered. One late route does not
    // end the search.
    EXPECT_EQ(probe({ "/slow", "/fast/" }), (RouteProbe { "/fast/", true, true }));
    // The server holds `/slow` back for six seconds, so finishing earlier shows that the probe
    // gave up on it rather than waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
}

TEST_F(ProbeRoutes, AClosedPortIsUnanswered)
{
    auto const port = closed_port();
    EXPECT_EQ(probe({ "/a", "/b" }, fmt::format("http://127.0.0.1:{}", port)), (RouteProbe { std::nullopt, false, true }));
}

TEST_F(ProbeRoutes, JoinsBaseAndRouteWithOneSlashAndKeepsTheBasePath)
{
    // The server is asked for the percent-encoded form, in which `é` is the two UTF-8 bytes C3 A9.
    // The route is still reported as the caller wrote it.
    server.set_routes({ { "/docs/guide/", { { "status", 200 } } }, { "/caf%C3%A9/", { { "status", 200 } } } });
    EXPECT_EQ(probe({ "/x" }, base("/")).route, std::nullopt);
    // The two slashes after `/docs` and the one before `guide` are joined into one in the request.
    // The base path is not part of the reported route.
    EXPECT_EQ(probe({ "/guide/" }, base("/docs//")).route, "/guide/");
    EXPECT_EQ(probe({ "/café/" }).route, "/café/");
    EXPECT_EQ(targets(), (std::vector<std::string> { "/x", "/docs/guide/", "/caf%C3%A9/" }));
}

TEST_F(ProbeRoutes, GoesStraightToTheServerWhateverTheProxySettings)
{
    // Nothing listens on the proxy's port, so a request sent through it would fail and no route
    // would be found.
    auto const proxy = fmt::format("http://127.0.0.1:{}", closed_port());
    velk::test::ScopedEnv http_proxy("http_proxy", proxy.c_str());
    velk::test::ScopedEnv all_proxy("ALL_PROXY", proxy.c_str());
    server.set_routes({ { "/a/", { { "status", 200 } } } });
    EXPECT_EQ(probe({ "/a/" }, fmt::format("http://localhost:{}", server.port())).route, "/a/");
}

TEST_F(ProbeRoutes, RefusesEveryBaseButTheLocalDevServer)
{
    // Uses probe_routes directly, because the fixture's helper would swap the empty base for the
    // server's address. The entries that carry the real server's port differ from an accepted base
    // only in their scheme or in user details.
    for (auto const& refused : { fmt::format("https://127.0.0.1:{}", server.port()), std::string("http://example.com"),
             std::string("http://127.0.0.2:4321"), std::string("http://0.0.0.0:4321"), std::string("http://[::2]:4321"),
             fmt::format("http://user@127.0.0.1:{}", server.port()), fmt::format("http://user:pw@localhost:{}", server.port()),
             std::string("ftp://localhost"), std::string("localhost:4321"), std::string("not a url"), std::string("") }) {
        EXPECT_EQ(probe_routes(refused, { "/" }), std::unexpected(std::string("probe is dev-server only"))) << refused;
    }
    // The refusal comes before any request, even for the bases that point at the running server.
    EXPECT_TRUE(targets().empty());
    // With no routes nothing is sent, so port 1 needs no listener and only the check of the base
    // is tested. Scheme and host are compared without regard to case, and `127.1` is a short form
    // of 127.0.0.1.
    for (auto const* accepted : { "http://LOCALHOST:1", "http://127.1:1", "http://[::1]:1", "HTTP://localhost:1/base/" })
        EXPECT_TRUE(probe_routes(accepted, {})) << accepted;
}
