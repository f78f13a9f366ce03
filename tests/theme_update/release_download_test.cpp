/*
 * Checks how a release archive is downloaded from either source and how the base release of a site
 * is found. The tests that use a server follow one path: start ReleaseServices, which points both
 * sources at a local HTTPS server, load its routes, call the code and compare the archive, the
 * version or the exact error text. The request log then shows which address was asked, or that
 * none was. The last cache test lets a file on disk answer before the server, so its steps depend
 * on their order.
 */
#include "archive_maker.hpp"
#include "release_services.hpp"
#include "theme_update/download_release.hpp"
#include "theme_update/release_cache.hpp"
#include "theme_update/release_http.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <span>

using namespace velk::theme_update;
using nlohmann::json;
using velk::test::FakeServer;

namespace {

// The body travels as hex because a JSON string holds text while an archive holds arbitrary bytes.
// Without a version the route sends no X-Version header, which is itself a tested case.
json archive_route(std::string const& body, std::optional<std::string> version = std::nullopt)
{
    // Viewing the bytes as unsigned gives two digits for each: "PK" at the start of a zip becomes
    // 504b.
    json route { { "status", 200 }, { "body_hex", fmt::format("{:02x}", fmt::join(std::span(reinterpret_cast<std::uint8_t const*>(body.data()), body.size()), "")) } };
    if (version)
        route["headers"] = { { "X-Version", *version } };
    return route;
}

// One archive serves both themes, since a download is returned byte for byte and its folder name
// is not compared with the theme.
std::string const archive = velk::test::make_archive({ { "brevin-3.2.0/package.json", "{}" } });

// The download is `archive` served as the expected version, or fails with the expected message.
void expect_download(std::expected<Download, std::string> const& download, std::expected<std::string, std::string> const& expected)
{
    if (!expected) {
        EXPECT_EQ(download.error(), expected.error());
        return;
    }
    ASSERT_TRUE(download) << download.error();
    EXPECT_EQ(download->version, *expected);
    EXPECT_EQ(download->archive, archive);
}

}

TEST(DownloadRelease, GetsATagFromGitHubTryingTheVFormSecond)
{
    velk::test::ReleaseServices services;
    auto const& server = services.server;
    std::string const zipball = "/repos/ardenvale/tessaline/zipball/";
    struct Row {
        char const* name;
        json routes;
        std::optional<std::string> version;
        std::expected<std::string, std::string> expected; // the served version
    };
    auto const codeload = json { { "status", 302 }, { "headers", { { "Location", server.url("/codeload/x.zip") } } } };
    // A path without a route is answered 404. So the "v tag" row misses on 5.1.0 and succeeds on
    // v5.1.0, yet reports 5.1.0, the version asked for. In "429" the plain tag fails with
    // something other than 404 and the v form must not be tried, or the message would be "not on
    // GitHub". The http row keeps the port and path of the working redirect and differs in its
    // scheme.
    Row const rows[] = {
        { "plain tag", { { zipball + "5.1.0", archive_route(archive) } }, "5.1.0", "5.1.0" },
        { "v tag through the archive redirect", { { zipball + "v5.1.0", codeload }, { "/codeload/x.zip", archive_route(archive) } },
            "5.1.0", "5.1.0" },
        { "neither tag", json::object(), "5.1.0", std::unexpected("Tessaline 5.1.0 is not on GitHub.") },
        { "no version", json::object(), std::nullopt, std::unexpected("A GitHub release is downloaded by its tag.") },
        { "429", { { zipball + "5.1.0", { { "status", 429 } } } }, "5.1.0",
            std::unexpected("GitHub is limiting requests from this network. Try again in an hour.") },
        { "502", { { zipball + "v5.1.0", { { "status", 502 } } } }, "5.1.0",
            std::unexpected("GitHub answered 502. Try again in a minute.") },
        { "archive moved to http",
            { { zipball + "5.1.0",
                { { "status", 302 }, { "headers", { { "Location", fmt::format("http://127.0.0.1:{}/codeload/x.zip", server.port()) } } } } },
                { "/codeload/x.zip", archive_route(archive) } },
            "5.1.0", std::unexpected(std::string(unreachable_error)) },
        { "declared larger than a theme", { { zipball + "5.1.0", { { "status", 200 }, { "body", "x" }, { "length", download_body_cap + 1 } } } },
            "5.1.0", std::unexpected(std::string(too_large_error)) },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        server.set_routes(row.routes);
        expect_download(download_release(velk::test::builtin_theme("tessaline"), row.version), row.expected);
    }
}

TEST(DownloadRelease, TakesTheReleaseHostsVersionOnlyWhenItIsTheOneAsked)
{
    velk::test::ReleaseServices services;
    struct Row {
        char const* name;
        json route;
        std::optional<std::string> version;
        std::expected<std::string, std::string> expected;
    };
    // The asked and sent versions are compared as versions: 3.2 satisfies 3.2.0 and is returned as
    // sent. When none is asked, a missing or non-ASCII header still gives the archive, with an
    // empty version; when one is asked, a missing header counts as a mismatch.
    Row const rows[] = {
        { "newest", archive_route(archive, " 3.3.0 "), std::nullopt, "3.3.0" },
        { "newest without a header", archive_route(archive), std::nullopt, "" },
        { "asked and equal", archive_route(archive, "3.2"), "3.2.0", "3.2" },
        { "asked, another sent", archive_route(archive, "3.3.0"), "3.2.0", std::unexpected("That version is not offered.") },
        { "asked, no header", archive_route(archive), "3.2.0", std::unexpected("That version is not offered.") },
        { "not visible ASCII", archive_route(archive, "3.2.0\xC3\xA9"), std::nullopt, "" },
        { "500", { { "status", 500 }, { "body", R"({"error":"x"})" } }, std::nullopt,
            std::unexpected("The update server answered 500. Try again in a minute.") },
        // A chunked body is counted against the same cap as it arrives (the lookup tests run one without end).
        { "declared larger than a theme", { { "status", 200 }, { "body", "x" }, { "length", download_body_cap + 1 } },
            std::nullopt, std::unexpected(std::string(too_large_error)) },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        services.server.set_routes({ { "/download", row.route } });
        expect_download(download_release(velk::test::builtin_theme("brevin"), row.version), row.expected);
    }
    // The space becomes + in the query, while the header is compared with the version as it was
    // before that encoding.
    services.server.set_routes({ { "/download", archive_route(archive, "1.0.0 beta") } });
    ASSERT_TRUE(download_release(velk::test::builtin_theme("brevin"), "1.0.0 beta"));
    EXPECT_EQ(services.server.requests().back()["line"], "GET /download?product=brevin&version=1.0.0+beta HTTP/1.1");
    EXPECT_EQ(FakeServer::header(services.server.requests().back(), "User-Agent"), "Velk/0.1.31");
}

TEST(ReleaseCache, NamesOnlySafeIdsAndVersions)
{
    velk::test::AppDataHome home;
    for (auto const* name : { "brevin", "3.2.0", "a_b-C.9" })
        EXPECT_TRUE(is_safe_name(name)) << name;
    // An id or version becomes part of a file name, so separators, colons, spaces and non-ASCII
    // text are refused, as is an empty name.
    for (auto const* name : { "", "acme/fancy", "1.0.0 beta", "..\\x", "caf\xC3\xA9", "a:b" })
        EXPECT_FALSE(is_safe_name(name)) << name;
    auto const path = release_cache_path(velk::test::builtin_theme("brevin"), "3.2.0");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "brevin-3.2.0.zip");
    EXPECT_EQ(path->parent_path().filename(), "theme-releases");
    // Asking for the path must not create the folder.
    EXPECT_FALSE(std::filesystem::exists(path->parent_path()));
    EXPECT_FALSE(release_cache_path(velk::test::builtin_theme("brevin"), "1.0.0 beta"));
    auto fancy = velk::test::builtin_theme("brevin");
    fancy.id = "acme/fancy";
    EXPECT_FALSE(release_cache_path(fancy, "1.0.0"));
}

TEST(ReleaseCache, ABaseComesFromTheCacheForHostThemesOnly)
{
    velk::test::ReleaseServices services;
    velk::test::AppDataHome home;
    auto const theme = velk::test::builtin_theme("brevin", "3.2.0");
    auto const cached = *release_cache_path(theme, "3.2.0");
    // The top folder is stripped and the user's content left out, so just a.txt comes back from
    // these two entries.
    auto const base_archive = velk::test::make_archive({ { "brevin/a.txt", "cached" }, { "brevin/src/content/x.md", "mine" } });
    velk::test::write_text(cached, base_archive);
    auto const from_cache = base_release(theme);
    ASSERT_TRUE(from_cache);
    EXPECT_EQ(from_cache->read_all(), (FileMap { { "a.txt", "cached" } }));
    EXPECT_TRUE(services.server.requests().empty());

    // A truncated archive (an interrupted write) is no base; the server is not asked instead.
    velk::test::write_text(cached, base_archive.substr(0, base_archive.size() / 2));
    // A zip keeps its index at the end, so the first half alone cannot be opened.
    EXPECT_FALSE(base_release(theme));
    EXPECT_TRUE(services.server.requests().empty());

    // Not cached: downloaded by version, and not written to the cache.
    std::filesystem::remove(cached);
    services.server.set_routes({ { "/download?product=brevin&version=3.2.0", archive_route(archive, "3.2.0") } });
    auto const downloaded = base_release(theme);
    ASSERT_TRUE(downloaded);
    EXPECT_TRUE(downloaded->contains("package.json"));
    EXPECT_FALSE(std::filesystem::exists(cached));

    // A GitHub theme is never read from the cache, even when a file sits at its name.
    auto const tessaline = velk::test::builtin_theme("tessaline", "5.1.0");
    velk::test::write_text(*release_cache_path(tessaline, "5.1.0"), base_archive);
    services.server.set_routes(json::object());
    EXPECT_FALSE(base_release(tessaline));
    // base_archive is a valid base, so a cache read would have succeeded; this request shows that
    // GitHub was asked instead.
    EXPECT_EQ(services.server.requests().back()["line"], "GET /repos/ardenvale/tessaline/zipball/v5.1.0 HTTP/1.1");
}
