/*
 * Runs check_for_update against loopback servers that play the update feed. Its result has three
 * outcomes, which the tests keep apart: an error, a readable feed with nothing newer, and an
 * offer. Feed holds an HTTPS server together with the setting that makes its certificate trusted;
 * a test gives it a route and then asks for its address. Servers without that trust, or without
 * TLS, show what must be refused.
 */
#include "net/fake_server.hpp"
#include "shell/update_check.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using velk::shell::check_for_update;
using velk::shell::UpdateOffer;
using velk::test::FakeServer;
using velk::test::ScopedEnv;
using json = nlohmann::json;

namespace {

// An HTTPS feed on loopback, trusted through its own throwaway CA for the length of one test.
struct Feed {
    // Declared first because the next member reads the server's CA file path while it is being
    // built.
    FakeServer server { FakeServer::Tls::Yes };
    ScopedEnv ca { "VELK_TEST_CA_FILE", server.ca_file().c_str() };
    velk::test::LoopbackDirect direct;

    // Sets a table with this one route, so a test that needs several paths calls set_routes on the
    // server itself.
    void answer(json route) const { server.set_routes({ { "/latest.json", std::move(route) } }); }
    std::string url() const { return server.url("/latest.json"); }
};

// The body is sent as text, so the checker has to parse it as it would a real answer.
json feed_route(json body, int status = 200) { return { { "status", status }, { "body", body.dump() } }; }

}

TEST(UpdateCheck, OffersOnlyAVersionAboveTheRunningOne)
{
    Feed feed;
    struct Row {
        std::string offered;
        bool newer;
    };
    // The running version is 0.1.31. "0.1.31-beta.2" is a pre-release of it and so ranks below it,
    // and equal versions are not an offer. A leading "v" is accepted.
    for (auto const& row : std::vector<Row> { { "0.2.0", true }, { "v0.1.32", true }, { "1.0.0", true },
             { "0.1.31", false }, { "0.1.31-beta.2", false }, { "0.1.30", false }, { "0.0.99", false } }) {
        SCOPED_TRACE(row.offered);
        feed.answer(feed_route({ { "version", row.offered }, { "notes", "  Faster search.\n" }, { "pub_date", "2026-12-01T00:00:00Z" },
            { "platforms", json::object() } }));
        auto const offer = check_for_update(feed.url(), "0.1.31");
        // The outer value says only that the feed was readable; whether there is an offer is the
        // inner optional, compared on the next line.
        ASSERT_TRUE(offer.has_value()) << offer.error();
        EXPECT_EQ(offer->has_value(), row.newer);
        if (row.newer) {
            // The version is passed on as the feed spelled it, "v" included, while the notes lose
            // their surrounding blanks.
            EXPECT_EQ((*offer)->version, row.offered);
            EXPECT_EQ((*offer)->notes, "Faster search.");
            EXPECT_EQ((*offer)->date, "2026-12-01T00:00:00Z");
        }
    }
}

TEST(UpdateCheck, AFeedWithoutNotesOffersEmptyNotes)
{
    Feed feed;
    feed.answer(feed_route({ { "version", "9.0.0" }, { "notes", 42 } }));
    auto const offer = check_for_update(feed.url(), "0.1.31");
    ASSERT_TRUE(offer && *offer);
    // Notes of the wrong type become an empty text, and the missing pub_date becomes null. Neither
    // spoils the offer, since only the version is needed.
    EXPECT_EQ(json(**offer), (json { { "version", "9.0.0" }, { "notes", "" }, { "date", nullptr } }));
}

TEST(UpdateCheck, RefusesFeedsItCannotRead)
{
    Feed feed;
    std::string const unreadable = "The update server's answer is not a release Velk can read.";
    struct Row {
        std::string name;
        json route;
        std::string error;
    };
    // The two oversized bodies differ in how they are sent: a chunked one declares no length up
    // front, so its size shows only while it is being read. The 500 row carries a valid newer
    // version, so the status has to be judged before the body.
    std::vector<Row> const rows {
        { "not JSON", { { "status", 200 }, { "body", "<html>maintenance</html>" } }, unreadable },
        { "a list", feed_route(json::array({ "9.0.0" })), unreadable },
        { "no version", feed_route({ { "notes", "x" } }), unreadable },
        { "a number as version", feed_route({ { "version", 9 } }), unreadable },
        { "words as version", feed_route({ { "version", "latest" } }), unreadable },
        { "a body past the cap", { { "status", 200 }, { "fill", { { "byte", 32 }, { "count", 300'000 } } } }, unreadable },
        { "a chunked body past the cap", { { "status", 200 }, { "chunked", true }, { "fill", { { "byte", 32 }, { "count", 300'000 } } } }, unreadable },
        { "a missing feed", { { "status", 404 }, { "body", "" } }, "The update server answered with status 404." },
        { "a server error", feed_route({ { "version", "9.0.0" } }, 500), "The update server answered with status 500." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        feed.answer(row.route);
        EXPECT_EQ(check_for_update(feed.url(), "0.1.31"), std::unexpected(row.error));
    }
}

TEST(UpdateCheck, FollowsHttpsRedirectsButNeverToPlainHttp)
{
    Feed feed;
    FakeServer plain;
    // The plain server offers a valid newer version, so following the downgrade would show up as
    // an offer and not as some other error.
    plain.set_routes({ { "/latest.json", feed_route({ { "version", "9.0.0" } }) } });
    feed.server.set_routes({
        { "/latest.json", { { "status", 302 }, { "headers", { { "Location", feed.server.url("/moved.json") } } }, { "body", "" } } },
        { "/moved.json", feed_route({ { "version", "9.0.0" } }) },
        { "/downgrade.json", { { "status", 302 }, { "headers", { { "Location", plain.url("/latest.json") } } }, { "body", "" } } },
    });
    auto const moved = check_for_update(feed.url(), "0.1.31");
    ASSERT_TRUE(moved && *moved);
    EXPECT_EQ((*moved)->version, "9.0.0");
    // This tests the outer value, so the refused redirect must be an error and not merely "nothing
    // newer".
    EXPECT_FALSE(check_for_update(feed.server.url("/downgrade.json"), "0.1.31").has_value());
    // Shows that the plain address was not contacted at all, which the error alone would not
    // prove.
    EXPECT_TRUE(plain.requests().empty());
}

TEST(UpdateCheck, NoAnswerIsAnErrorNotAnOffer)
{
    // Needed here because the first checks run without a Feed, which otherwise brings its own.
    velk::test::LoopbackDirect direct;
    std::string const unreachable = "Velk could not reach its update server. Check your connection and try again.";
    velk::test::ClosedPort closed;
    EXPECT_EQ(check_for_update(fmt::format("https://127.0.0.1:{}/latest.json", closed.port()), "0.1.31"), std::unexpected(unreachable));
    // A feed whose certificate nobody vouches for is as good as none.
    FakeServer untrusted { FakeServer::Tls::Yes };
    // The route holds a good offer, so the certificate is the only thing that can make the check
    // fail.
    untrusted.set_routes({ { "/latest.json", feed_route({ { "version", "9.0.0" } }) } });
    EXPECT_EQ(check_for_update(untrusted.url("/latest.json"), "0.1.31"), std::unexpected(unreachable));
    // A server that takes the request and does not answer within the time limit is given up on (had it been
    // waited for, its empty object would read as an unreadable feed).
    Feed silent;
    silent.answer({ { "status", 200 }, { "delay", 30 }, { "body", "{}" } });
    EXPECT_EQ(check_for_update(silent.url(), "0.1.31", std::chrono::seconds(1)), std::unexpected(unreachable));
    // Plain http is never asked.
    FakeServer plain;
    // Again a good offer, which leaves the scheme as the only reason to fail. The empty request
    // list then shows that the refusal came before any connection was used.
    plain.set_routes({ { "/latest.json", feed_route({ { "version", "9.0.0" } }) } });
    EXPECT_EQ(check_for_update(plain.url("/latest.json"), "0.1.31"), std::unexpected(unreachable));
    EXPECT_TRUE(plain.requests().empty());
}

TEST(UpdateCheck, TheTestFeedVariableReplacesTheConfiguredFeed)
{
    Feed feed;
    feed.answer(feed_route({ { "version", "99.0.0" } }));
    // Declared after feed, so the variable is put back before the server it points to goes away.
    ScopedEnv use { "VELK_TEST_UPDATE_FEED", feed.url().c_str() };
    // Called without arguments, this compares against the build's own version. The offered 99.0.0
    // is high enough to stay above it.
    auto const offer = check_for_update();
    // error() may be read only when there is no value, hence the conditional in the message.
    ASSERT_TRUE(offer && *offer) << (offer ? "" : offer.error());
    EXPECT_EQ((*offer)->version, "99.0.0");
}
