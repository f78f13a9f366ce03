/*
 * Checks the branch, upstream and ahead and behind counts that git_remote_status gives, with and
 * without a fetch first. The counts compare against origin/main as the clone last saw it, so
 * commits pushed by the second clone show up only after a fetch. A fetch that is skipped or runs
 * out of time is not an error: the status still comes back, with `fetched` false.
 */
#include "site/git_remote_status.hpp"
#include "site/git_runner.hpp"
#include "site/git_support.hpp"

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>

namespace velk::site {
namespace {

using RemoteStatusCommand = test::GitRepos;

TEST_F(RemoteStatusCommand, CountsAgainstTheUpstreamAfterAFetch)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    push_from_other("b.md", "b\n");
    test::sh(site, "echo 1 > c.md && git add c.md && git commit -qm one && echo 2 > d.md && git add d.md && git commit -qm two");

    // The remote already holds the b.md commit, but without a fetch origin/main still points at
    // the first commit: 2 ahead, 0 behind. The fetch below turns that into 2 and 1.
    auto without_fetch = git_remote_status(site.string(), false);
    ASSERT_TRUE(without_fetch) << without_fetch.error();
    EXPECT_EQ(nlohmann::json(*without_fetch),
        nlohmann::json::parse(R"({"branch": "main", "upstream": "origin/main", "ahead": 2, "behind": 0, "fetched": false})"));

    auto fetched = git_remote_status(site.string(), true);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(nlohmann::json(*fetched),
        nlohmann::json::parse(R"({"branch": "main", "upstream": "origin/main", "ahead": 2, "behind": 1, "fetched": true})"));
}

TEST_F(RemoteStatusCommand, SkipsTheFetchWhileTheRepositoryIsBusy)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    push_from_other("b.md", "b\n");
    std::lock_guard publishing(GIT_LOCK);
    // The call runs on a thread of its own because this one holds the lock. If it waited for the
    // lock instead of skipping the fetch, get() would never return.
    auto status = std::async(std::launch::async, [&] { return git_remote_status(site.string(), true); }).get();
    ASSERT_TRUE(status) << status.error();
    EXPECT_FALSE(status->fetched);
    EXPECT_EQ(status->behind, 0);
}

TEST_F(RemoteStatusCommand, DetachedHeadNoUpstreamAndNoRepository)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(temp.path());
    test::sh(site, "git checkout -q --detach");
    // A fetch is asked for, but without a branch there is no upstream to compare with, so
    // `fetched` stays false.
    auto detached = git_remote_status(site.string(), true);
    ASSERT_TRUE(detached) << detached.error();
    EXPECT_EQ(nlohmann::json(*detached),
        nlohmann::json::parse(R"({"branch": "", "upstream": "", "ahead": 0, "behind": 0, "fetched": false})"));

    test::sh(site, "git checkout -q -b draft");
    auto no_upstream = git_remote_status(site.string(), true);
    ASSERT_TRUE(no_upstream);
    EXPECT_EQ(no_upstream->branch, "draft");
    EXPECT_EQ(no_upstream->upstream, "");

    std::filesystem::create_directories(temp / "plain");
    EXPECT_EQ(git_remote_status((temp / "plain").string(), true).error(), "not a git repository");
}

TEST_F(RemoteStatusCommand, HungFetchIsStoppedWithItsHelpersWithinTheLimit)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    // The kernel accepts the connection into the queue, so git connects and then waits for an
    // answer. A refused port would fail at once and never reach the limit.
    test::SilentListener listener;
    auto const url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/hung.git";
    test::sh(site, "git remote set-url origin " + url);

    auto const limit = std::chrono::seconds(2);
    auto const started = std::chrono::steady_clock::now();
    auto status = git_remote_status(site.string(), true, limit);
    auto const took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(status) << status.error();
    EXPECT_FALSE(status->fetched);
    EXPECT_EQ(status->upstream, "origin/main");
    // The limit, then at most the grace a stopped group gets before it is killed, and the local reads.
    EXPECT_LT(took, limit + std::chrono::seconds(4));
    // Returning sooner would mean the fetch had failed by itself and the limit was not tested.
    EXPECT_GE(took, limit);
    // The port makes the address particular to this test, so a helper process of git still running
    // with it is found by its command line.
    EXPECT_EQ(test::processes_mentioning(url), std::vector<std::string> {});
}

}
}
