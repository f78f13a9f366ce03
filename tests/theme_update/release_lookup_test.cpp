/*
 * Checks how the newest version of a theme is looked up, from the raw HTTPS getter through
 * latest_release to check, which compares it with a site's own version. A local HTTPS server plays
 * both GitHub and the release host; each row of the lookup tables loads a reply, calls
 * latest_release and compares the version or the exact message. Loading routes replaces the former
 * set, while the request log keeps growing, so the first request is at index 0 and the newest at
 * the back. check also needs an open project scope and detects the theme from the site's
 * package.json.
 */
#include "release_services.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/latest_release.hpp"
#include "theme_update/release_http.hpp"
#include "vault/scope.hpp"

#include <gtest/gtest.h>

using namespace velk::theme_update;
using namespace std::chrono_literals;
using nlohmann::json;
using velk::test::FakeServer;
using velk::test::ScopedEnv;

namespace {

// A string is sent as it is, which allows replies that are empty or not JSON; other values are
// serialized. A braced pair such as { { "tag_name", 14 } } arrives as an object.
json route(int status, json body)
{
    return body.is_string() ? json { { "status", status }, { "body", body } } : json { { "status", status }, { "body", body.dump() } };
}

std::string const unreachable(unreachable_error);

}

TEST(LatestRelease, AsksGitHubForTheLatestReleaseTag)
{
    velk::test::ReleaseServices services;
    std::string const target = "/repos/ardenvale/tessaline/releases/latest";
    struct Row {
        char const* name;
        json route;
        std::expected<std::string, std::string> expected;
    };
    auto const redirect_to = [&](std::string const& url) { return json { { "status", 302 }, { "headers", { { "Location", url } } } }; };
    // The tag is trimmed and loses a leading v: " v1.4.0" gives 1.4.0, while " v " leaves nothing
    // and counts as unreadable. The endless reply would run to 2^40 bytes, so the row depends on
    // reading being cut off at a cap. 403 and 429 give the same message, and the two redirects
    // differ in their scheme.
    Row const rows[] = {
        { "tag", route(200, { { "tag_name", " v1.4.0" } }), "1.4.0" },
        { "blank tag", route(200, { { "tag_name", " v " } }), std::unexpected("GitHub sent a reply Velk could not read.") },
        { "tag not text", route(200, { { "tag_name", 14 } }), std::unexpected("GitHub sent a reply Velk could not read.") },
        { "not json", route(200, "<html>"), std::unexpected("GitHub sent a reply Velk could not read.") },
        { "endless chunked", { { "status", 200 }, { "chunked", true }, { "fill", { { "byte", 32 }, { "count", 1LL << 40 } } } },
            std::unexpected("GitHub sent a reply Velk could not read.") },
        { "404", route(404, { { "message", "Not Found" } }), std::unexpected("Tessaline has no releases yet.") },
        { "403", route(403, "{}"), std::unexpected("GitHub is limiting requests from this network. Try again in an hour.") },
        { "429", route(429, ""), std::unexpected("GitHub is limiting requests from this network. Try again in an hour.") },
        { "500", route(500, { { "error", "x" } }), std::unexpected("GitHub answered 500. Try again in a minute.") },
        { "redirect to https", redirect_to(services.server.url("/moved")), "2.0.0" },
        { "redirect to http", redirect_to(fmt::format("http://127.0.0.1:{}/moved", services.server.port())),
            std::unexpected(unreachable) },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        services.server.set_routes({ { target, row.route }, { "/moved", route(200, { { "tag_name", "2.0.0" } }) } });
        EXPECT_EQ(latest_release(velk::test::builtin_theme("tessaline")), row.expected);
    }
    auto const logged = services.server.requests();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged[0]["line"], "GET " + target + " HTTP/1.1");
    EXPECT_EQ(FakeServer::header(logged[0], "User-Agent"), "Velk/0.1.31");
    EXPECT_EQ(FakeServer::header(logged[0], "Accept"), "application/vnd.github+json");
}

TEST(LatestRelease, AsksTheReleaseHostForTheLatestVersion)
{
    velk::test::ReleaseServices services;
    struct Row {
        char const* name;
        json route;
        std::expected<std::string, std::string> expected;
    };
    // Unlike a GitHub tag, the version keeps its v and is just trimmed. 400 and 404 both mean that
    // nothing is published. For 500 and 503 a text in "error" is passed on word for word, even
    // when empty; a body that is not JSON or an error of another type falls back to the general
    // message.
    Row const rows[] = {
        { "version", route(200, { { "version", " 5.2.0 " } }), "5.2.0" },
        { "v kept", route(200, { { "version", "v5.2.0" } }), "v5.2.0" },
        { "no version", route(200, json::object()), std::unexpected("The update server sent a reply Velk could not read.") },
        { "blank version", route(200, { { "version", " " } }), std::unexpected("The update server sent a reply Velk could not read.") },
        { "404", route(404, "gone"), std::unexpected("No Vintor updates have been published yet.") },
        { "400", route(400, { { "error", "bad product" } }), std::unexpected("No Vintor updates have been published yet.") },
        { "500 with error", route(500, { { "error", "Maintenance until noon." } }), std::unexpected("Maintenance until noon.") },
        { "503 empty error", route(503, { { "error", "" } }), std::unexpected("") },
        { "500 plain", route(500, "Internal Server Error"),
            std::unexpected("The update server could not answer. Try again in a minute.") },
        { "500 error not text", route(500, { { "error", 7 } }),
            std::unexpected("The update server could not answer. Try again in a minute.") },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        services.server.set_routes({ { "/latest?product=vintor", row.route } });
        EXPECT_EQ(latest_release(velk::test::builtin_theme("vintor")), row.expected);
    }
    EXPECT_EQ(services.server.requests().back()["line"], "GET /latest?product=vintor HTTP/1.1");
}

TEST(LatestRelease, BuildsAddressesWithTheUrlApi)
{
    velk::test::ReleaseServices services;
    services.server.set_routes({ { "/latest", route(200, { { "version", "1.0.0" } }) } });
    auto theme = velk::test::builtin_theme("vintor");
    // A trailing "/" on the host changes nothing; "&" and "#" in the product stay inside its value.
    theme.source = HostSource { fmt::format("127.0.0.1:{}/", services.server.port()), "a&b #c" };
    EXPECT_EQ(latest_release(theme), "1.0.0");
    EXPECT_EQ(services.server.requests().back()["line"], "GET /latest?product=a%26b+%23c HTTP/1.1");
    // Each part of a repo is one path segment: ".." and "?" cannot move the request.
    services.server.set_routes(json::object());
    // The repo is split at its slash into ".." and "x?y" and each part is encoded; a bare ".."
    // could be resolved away and a bare "?" would start a query.
    theme.source = GitHubSource { "../x?y" };
    EXPECT_EQ(latest_release(theme), std::unexpected("Vintor has no releases yet."));
    EXPECT_EQ(services.server.requests().back()["line"], "GET /repos/%2E%2E/x%3Fy/releases/latest HTTP/1.1");
}

TEST(LatestRelease, WithoutTheTestCaNothingIsReachable)
{
    velk::test::ReleaseServices services;
    services.server.set_routes({ { "/latest", route(200, { { "version", "1.0.0" } }) } });
    // The server still runs with a good reply, so the refusal comes from its certificate no longer
    // being trusted.
    ScopedEnv no_ca("VELK_TEST_CA_FILE", nullptr);
    EXPECT_EQ(latest_release(velk::test::builtin_theme("vintor")), std::unexpected(unreachable));
    EXPECT_EQ(latest_release(velk::test::builtin_theme("tessaline")), std::unexpected(unreachable));
    velk::test::ClosedPort closed;
    ScopedEnv nowhere("VELK_TEST_RELEASE_HOST", fmt::format("127.0.0.1:{}", closed.port()).c_str());
    EXPECT_EQ(latest_release(velk::test::builtin_theme("vintor")), std::unexpected(unreachable));
}

TEST(ReleaseGet, FollowsAtMostFiveHttpsRedirectsWithinOneTimeOut)
{
    velk::test::ReleaseServices services;
    json routes = json::object();
    // Builds a chain from /r0 to /r6 with relative addresses, odd hops as 301 and even ones as
    // 307. From /r1 it takes five redirects to reach the end, from /r0 six, one too many.
    for (int hop = 0; hop < 6; ++hop)
        routes[fmt::format("/r{}", hop)] = { { "status", hop % 2 ? 301 : 307 },
            { "headers", { { "Location", fmt::format("/r{}", hop + 1) } } } };
    routes["/r6"] = route(200, "end");
    routes["/slow"] = { { "status", 200 }, { "body", "late" }, { "delay", 3 } };
    services.server.set_routes(routes);
    auto const five = release_get({ .url = services.server.url("/r1") });
    ASSERT_TRUE(five);
    EXPECT_EQ(five->body, "end");
    EXPECT_FALSE(release_get({ .url = services.server.url("/r0") }));
    auto const started = std::chrono::steady_clock::now();
    EXPECT_FALSE(release_get({ .url = services.server.url("/slow"), .timeout = 1s }));
    // The bound lies between the 1 s time-out and the delayed reply, so it shows that the timer
    // ended the call and still leaves slack for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    // /r6 answers 200 over https, so the rule covers the first address as well as redirects.
    EXPECT_FALSE(release_get({ .url = fmt::format("http://127.0.0.1:{}/r6", services.server.port()) }));
}

TEST(ThemeCheck, ComparesTheSitesVersionWithTheLatest)
{
    velk::test::ReleaseServices services;
    velk::test::TempFolder temp;
    std::filesystem::create_directories(temp / "site");
    std::filesystem::create_directories(temp / "plain");
    velk::test::write_text(temp / "site/package.json", R"({"name": "vintor", "version": "5.0.0"})");
    velk::test::write_text(temp / "plain/package.json", R"({"name": "my-blog"})");
    velk::vault::set_scope({ temp.path(), std::nullopt });
    services.server.set_routes({ { "/latest", route(200, { { "version", "5.10.0" } }) } });
    auto const latest = check((temp / "site").string(), std::nullopt);
    ASSERT_TRUE(latest) << latest.error();
    EXPECT_EQ(json(*latest).dump(), R"({"current":"5.0.0","latest":"5.10.0","newer":true})");
    // A pre-release of 5.0.0 ranks no higher than 5.0.0 itself, and the leading v does not disturb
    // the comparison.
    services.server.set_routes({ { "/latest", route(200, { { "version", "v5.0.0-rc.1" } }) } });
    EXPECT_FALSE(check((temp / "site").string(), std::nullopt)->newer);
    EXPECT_EQ(check((temp / "plain").string(), std::nullopt).error(), "Velk does not know which theme this site is built on.");
    // "off" as the second argument turns detection off for a site that was recognized above.
    EXPECT_EQ(check((temp / "site").string(), "off").error(), "Velk does not know which theme this site is built on.");
    // Comes last because the checks above need the open scope; it also leaves none set for later
    // tests in the process.
    velk::vault::clear_scope();
    EXPECT_EQ(check((temp / "site").string(), std::nullopt).error(), "Open a project first.");
}
