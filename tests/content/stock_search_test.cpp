/*
 * Drives the stock image search against a local fake server that plays Unsplash, Pexels and
 * Pixabay. The fixture points each service's base address at that server through environment
 * variables; a test then sets the canned routes, runs a search, and checks the returned images or
 * error, often together with the request log. Routes have to be set before the search that uses
 * them, and the log keeps growing within a test.
 */
#include "content/stock_search.hpp"
#include "net/fake_server.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace velk::content {
namespace {

using nlohmann::json;
using test::FakeServer;
using test::ScopedEnv;

// One fake server stands in for all three services.
class StockSearch : public ::testing::Test {
protected:
    // The three services share one root because their paths differ: /search/photos, /v1/search and
    // /api/ pick the canned answer.
    StockSearch()
        : unsplash("VELK_TEST_UNSPLASH_API", server.url("").c_str())
        , pexels("VELK_TEST_PEXELS_API", server.url("").c_str())
        , pixabay("VELK_TEST_PIXABAY_API", server.url("").c_str())
    {
    }

    // Fills in page 1 and orientation "any", which adds no orientation parameter to the address,
    // so tests name just what they vary.
    static StockQuery query(std::string provider, std::string key, std::string words = "cats")
    {
        return { .provider = std::move(provider), .query = std::move(words), .page = 1, .orientation = "any", .api_key = std::move(key) };
    }

    // Members are built in declaration order, and the constructor reads the server's address for
    // the variables below. Declaring the server after them would use it before it exists.
    FakeServer server;
    ScopedEnv unsplash, pexels, pixabay;
    test::LoopbackDirect direct;
};

TEST_F(StockSearch, RequestShapesPerService)
{
    server.set_routes({ { "/search/photos", { { "body", "{}" } } }, { "/proxy/search/photos", { { "body", "{}" } } },
        { "/v1/search", { { "body", "{}" } } }, { "/api/", { { "body", "{}" } } } });
    // The query comes in by value, so each case alters its own copy.
    auto with = [](StockQuery q, std::uint32_t page, std::string orientation, std::string proxy = {}) {
        q.page = page;
        q.orientation = std::move(orientation);
        q.proxy = std::move(proxy);
        return q;
    };
    // The line is the whole request line, so parameter order and escaping are checked too. An
    // empty authorization means the header must be absent, not blank.
    struct Case {
        StockQuery query;
        std::string line;
        std::optional<std::string> authorization;
    };
    // Keys, words and the proxy address are trimmed, and page 0 is sent as page 1. Text is
    // percent-encoded, so "red fox & co=1" cannot split into further parameters. "square" becomes
    // "squarish" for Unsplash, and "portrait" becomes "vertical" for Pixabay. A value the service
    // has no word for is dropped: "square" for Pixabay, and "Portrait" with a capital for Pexels,
    // as matching is case-sensitive. A proxy replaces the Unsplash root, keeps its own path prefix
    // and needs no key.
    for (auto const& [q, line, authorization] : std::initializer_list<Case> {
             { with(query("unsplash", " abc ", " red fox & co=1 "), 0, "square"),
                 "GET /search/photos?query=red%20fox%20%26%20co%3D1&page=1&per_page=24&orientation=squarish HTTP/1.1",
                 "Client-ID abc" },
             { with(query("unsplash", "", "caf\xC3\xA9"), 2, "landscape", " " + server.url("/proxy") + " "),
                 "GET /proxy/search/photos?query=caf%C3%A9&page=2&per_page=24&orientation=landscape HTTP/1.1", std::nullopt },
             { with(query("pexels", " k1 "), 3, "square"),
                 "GET /v1/search?query=cats&page=3&per_page=24&orientation=square HTTP/1.1", "k1" },
             { with(query("pexels", "k1"), 1, "Portrait"), "GET /v1/search?query=cats&page=1&per_page=24 HTTP/1.1", "k1" },
             { with(query("pixabay", "p&k=1"), 1, "portrait"),
                 "GET /api/?key=p%26k%3D1&q=cats&page=1&per_page=24&image_type=photo&orientation=vertical HTTP/1.1", std::nullopt },
             { with(query("pixabay", "pk"), 4, "square"), "GET /api/?key=pk&q=cats&page=4&per_page=24&image_type=photo HTTP/1.1",
                 std::nullopt },
         }) {
        // The log still holds the earlier cases, so the count is compared with its value before
        // this search: one more entry means a single request went out.
        auto const before = server.requests().size();
        auto const result = search_stock_images(q);
        ASSERT_TRUE(result) << line << ": " << result.error();
        auto const logged = server.requests();
        ASSERT_EQ(logged.size(), before + 1) << line;
        EXPECT_EQ(logged.back()["line"], line);
        // Pixabay takes its key in the address and a proxied Unsplash search has none, so those
        // cases expect no header. Unsplash gets "Client-ID " before the key, Pexels the bare key.
        EXPECT_EQ(FakeServer::header(logged.back(), "Authorization"), authorization) << line;
        EXPECT_FALSE(FakeServer::header(logged.back(), "User-Agent")) << line;
    }
}

TEST_F(StockSearch, RefusalsBeforeAnyRequest)
{
    // This query has both a bad proxy and an empty key. The expected message names the proxy, so a
    // filled-in proxy is judged before the key is missed.
    auto with_proxy = query("unsplash", "", "cats");
    with_proxy.proxy = "ftp://proxy.example/";
    struct Case {
        StockQuery query;
        std::string error;
    };
    // A key of spaces counts as missing, because keys are trimmed first.
    for (auto const& [q, error] : std::initializer_list<Case> {
             { with_proxy, "The Unsplash proxy in Settings is not an http(s) URL." },
             { query("unsplash", "  "), "Unsplash needs an access key. Add one in Settings, or use Pexels or Pixabay with their own keys." },
             { query("pexels", ""), "Pexels needs an API key. Add one in Settings." },
             { query("pixabay", " "), "Pixabay needs an API key. Add one in Settings." },
             { query("Flickr", "k"), "unknown image provider: Flickr" },
         }) {
        auto const result = search_stock_images(q);
        ASSERT_FALSE(result) << error;
        EXPECT_EQ(result.error(), error);
    }
    // A query of spaces asks nothing, whatever else is wrong.
    auto const blank = search_stock_images(query("Flickr", "", " \t "));
    // Blank words win over the unknown provider and the missing key: the result is an empty list,
    // not an error.
    ASSERT_TRUE(blank) << blank.error();
    EXPECT_TRUE(blank->empty());
    // The server's log covers the whole test, so this one check proves that none of the searches
    // above reached the network.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(StockSearch, FieldMapPerService)
{
    // The answers mix complete entries with damaged ones, so that one bad entry is shown to cost
    // itself or a field, not the whole list.
    server.set_routes({
        { "/search/photos", { { "body", R"({"results": [
            {"id": "u1", "urls": {"small": "https://u/s", "regular": "https://u/r"}, "links": {"html": "https://u/p"},
             "user": {"name": "Ann", "links": {"html": "https://u/ann"}}, "alt_description": "", "description": "a fox",
             "width": 4000, "height": 3000},
            {"id": 7, "urls": {"small": "https://u/s2"}, "alt_description": "no full image"},
            {"id": ["odd"], "urls": {"regular": 5}},
            {"id": 8.5, "urls": {"regular": "https://u/r3"}, "alt_description": "alt wins", "description": "not this",
             "width": -4, "height": "3000"}
        ]})" } } },
        { "/v1/search", { { "body", R"({"photos": [
            {"id": 12, "src": {"medium": "https://p/m", "large": "https://p/l"}, "url": "https://p/page",
             "photographer": "Bo", "photographer_url": "https://p/bo", "alt": "a cat", "width": 10, "height": 20},
            {"id": 13, "src": {"medium": "https://p/m2"}}
        ]})" } } },
        { "/api/", { { "body", R"({"hits": [
            {"id": 99, "webformatURL": "https://x/w", "largeImageURL": "https://x/l", "pageURL": "https://x/p",
             "user": "Cy", "tags": "sea, sky", "imageWidth": 640, "imageHeight": 4294967296},
            {"id": 100, "webformatURL": "https://x/w2", "largeImageURL": ""},
            {"id": 101, "pageURL": "https://x/none"}
        ]})" } } },
    });
    auto const unsplash_images = search_stock_images(query("unsplash", "k"));
    ASSERT_TRUE(unsplash_images) << unsplash_images.error();
    // Two of four survive: id 7 has no "regular" address and the third has a number there, so
    // neither has a full image. An empty alt_description gives way to description, but a filled
    // one wins. The numeric id 8.5 becomes text, and a negative width or a height given as text
    // becomes 0.
    EXPECT_EQ(json(*unsplash_images), json::parse(R"([
        {"id": "u1", "thumbUrl": "https://u/s", "fullUrl": "https://u/r", "pageUrl": "https://u/p", "author": "Ann",
         "authorUrl": "https://u/ann", "description": "a fox", "width": 4000, "height": 3000},
        {"id": "8.5", "thumbUrl": "", "fullUrl": "https://u/r3", "pageUrl": "", "author": "", "authorUrl": "",
         "description": "alt wins", "width": 0, "height": 0}
    ])"));
    auto const pexels_images = search_stock_images(query("pexels", "k"));
    ASSERT_TRUE(pexels_images) << pexels_images.error();
    // Photo 13 has just a medium size. The thumbnail address does not stand in for the full image
    // here, so the entry is dropped.
    EXPECT_EQ(json(*pexels_images), json::parse(R"([
        {"id": "12", "thumbUrl": "https://p/m", "fullUrl": "https://p/l", "pageUrl": "https://p/page", "author": "Bo",
         "authorUrl": "https://p/bo", "description": "a cat", "width": 10, "height": 20}
    ])"));
    auto const pixabay_images = search_stock_images(query("pixabay", "k"));
    ASSERT_TRUE(pixabay_images) << pixabay_images.error();
    // Pixabay does fall back: hit 100 has an empty largeImageURL, so webformatURL serves as both
    // thumbnail and full image. Hit 101 has neither and is dropped. The height 4294967296 is 2^32,
    // one more than 32 bits can hold, and becomes 0 instead of wrapping or failing.
    EXPECT_EQ(json(*pixabay_images), json::parse(R"([
        {"id": "99", "thumbUrl": "https://x/w", "fullUrl": "https://x/l", "pageUrl": "https://x/p", "author": "Cy",
         "authorUrl": "", "description": "sea, sky", "width": 640, "height": 0},
        {"id": "100", "thumbUrl": "https://x/w2", "fullUrl": "https://x/w2", "pageUrl": "", "author": "", "authorUrl": "",
         "description": "", "width": 0, "height": 0}
    ])"));
}

TEST_F(StockSearch, AnswersWithoutAListAreEmptyAndBadAnswersAreErrors)
{
    // A missing list and a list of the wrong type both count as no results, while an HTTP error
    // status is a failure even though its body is valid JSON.
    server.set_routes({
        { "/search/photos", { { "body", R"({"total": 0})" } } },
        { "/v1/search", { { "status", 401 }, { "body", R"({"error": "bad key"})" } } },
        { "/api/", { { "body", R"({"hits": {"not": "a list"}})" } } },
    });
    auto const no_list = search_stock_images(query("unsplash", "k"));
    ASSERT_TRUE(no_list) << no_list.error();
    EXPECT_TRUE(no_list->empty());
    auto const not_a_list = search_stock_images(query("pixabay", "k"));
    ASSERT_TRUE(not_a_list) << not_a_list.error();
    EXPECT_TRUE(not_a_list->empty());
    auto const unauthorized = search_stock_images(query("pexels", "k"));
    ASSERT_FALSE(unauthorized);
    // The message is built from the status; the "bad key" text of the body does not appear in it.
    EXPECT_EQ(unauthorized.error(), "Pexels search failed: HTTP 401 Unauthorized");

    // A page of HTML with a success status must not pass for an empty result: it fails while
    // decoding, and the error names the address asked.
    server.set_routes({ { "/v1/search", { { "body", "<html>rate limited</html>" } } } });
    auto const not_json = search_stock_images(query("pexels", "k"));
    ASSERT_FALSE(not_json);
    EXPECT_EQ(not_json.error(),
        fmt::format("error decoding response body for url ({})", server.url("/v1/search?query=cats&page=1&per_page=24")));
}

// The Pixabay key rides in the address: no error text may carry it, nor the user info of a proxy.
TEST_F(StockSearch, KeysAndUserInfoStayOutOfErrors)
{
    std::string const secret = "SeCrEtKeY42";
    // Nothing answers on this port, so a request to it fails while connecting, before any response
    // exists.
    test::ClosedPort closed;
    auto const closed_port = closed.port();
    std::vector<std::string> errors;
    // The four searches fail at different stages: an undecodable body, an error status, a refused
    // connection, and a refused proxy with user info. Each stage builds its own message, so each
    // needs its own masking check.
    server.set_routes({ { "/api/", { { "body", "not json" } } } });
    errors.push_back(search_stock_images(query("pixabay", secret)).error());
    server.set_routes({ { "/api/", { { "status", 500 } } } });
    errors.push_back(search_stock_images(query("pixabay", secret)).error());
    {
        // The inner block limits the refused root to this one search.
        auto const refused_root = fmt::format("http://127.0.0.1:{}", closed_port);
        ScopedEnv refused("VELK_TEST_PIXABAY_API", refused_root.c_str());
        errors.push_back(search_stock_images(query("pixabay", secret)).error());
    }
    auto with_proxy = query("unsplash", "");
    with_proxy.proxy = fmt::format("http://me:{}@127.0.0.1:{}/", secret, closed_port);
    errors.push_back(search_stock_images(with_proxy).error());
    // Just the key's value becomes ***; the other parameters stay readable so the error still
    // helps find the cause.
    EXPECT_EQ(errors[0], fmt::format("error decoding response body for url ({})",
                             server.url("/api/?key=***&q=cats&page=1&per_page=24&image_type=photo")));
    EXPECT_EQ(errors[1], "Pixabay search failed: HTTP 500 Internal Server Error");
    EXPECT_EQ(errors[2], fmt::format("error sending request for url (http://127.0.0.1:{}/api/?key=***&q=cats&page=1&per_page=24&image_type=photo)", closed_port));
    // The whole user info before the @ is masked, the name "me" as well as the password.
    EXPECT_EQ(errors[3], fmt::format("error sending request for url (http://***@127.0.0.1:{}/search/photos?query=cats&page=1&per_page=24)", closed_port));
    for (auto const& error : errors)
        EXPECT_EQ(error.find(secret), std::string::npos) << error;
}

TEST_F(StockSearch, RedirectsAreFollowedWithoutTheKeyHeader)
{
    // A second server has another port and so another origin, and its own log shows what arrived
    // after the redirect.
    FakeServer elsewhere;
    elsewhere.set_routes({ { "/moved", { { "body", R"({"photos": [{"id": 1, "src": {"large": "https://p/l"}}]})" } } } });
    server.set_routes({ { "/v1/search", { { "status", 301 }, { "headers", { { "Location", elsewhere.url("/moved") } } } } } });
    auto const result = search_stock_images(query("pexels", "secret-key"));
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->size(), 1u);
    // The first hop must carry the key and the second must not; without this check, a key that was
    // never sent would pass as well.
    EXPECT_EQ(FakeServer::header(server.requests().at(0), "Authorization"), "secret-key");
    EXPECT_FALSE(FakeServer::header(elsewhere.requests().at(0), "Authorization"));

    // A redirect may not leave HTTP: a file address ends in an error instead of being opened.
    server.set_routes({ { "/v1/search", { { "status", 302 }, { "headers", { { "Location", "file:///etc/passwd" } } } } } });
    auto const other_scheme = search_stock_images(query("pexels", "k"));
    ASSERT_FALSE(other_scheme);
    EXPECT_TRUE(other_scheme.error().starts_with("error following redirect for url (")) << other_scheme.error();
}

}
}
