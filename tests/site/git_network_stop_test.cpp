/*
 * Runs publish and pull against a listener that stays silent, and checks three ways out of the
 * wait: the time limit, a cancel, and a signal that ends the Velk command. The fixture builds the
 * stalled site and looks for processes that mention the listener's URL. Tests use that lookup to
 * act only once git has reached the remote step, and afterwards to show that no git is left. A
 * stopped publish keeps its commit, and the staged edit that was left out must still be staged.
 */
#include "site/git_publish.hpp"
#include "site/git_pull.hpp"
#include "site/git_support.hpp"
#include "site/git_watch.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>

// Handed to `posix_spawn` so that the started Velk gets the test's own environment.
extern char** environ;

// Publish and pull end: a remote that stops answering is given up on, the interface can cancel, and no git
// outlives Velk. Each time git ends with everything it started, and the work tree is as it was.
namespace velk::site {
namespace {

using namespace std::chrono_literals;

class NetworkStop : public test::GitRepos {
protected:
    // A site whose remote takes connections and never answers, with a note edited for publishing, another
    // edit staged and left out, and that remote as the upstream.
    std::filesystem::path stalled_site()
    {
        auto site = temp / "site";
        make_repo(site, { { "a.md", "a\n" }, { "staged.md", "s\n" } });
        open_project(site);
        // The remote is swapped only after the site is made and opened, so those steps do not run
        // into the silent listener.
        test::sh(site, "git remote set-url origin " + listener.url());
        test::write_text(site / "a.md", "edited\n");
        test::write_text(site / "staged.md", "staged\n");
        test::sh(site, "git add staged.md");
        return site;
    }

    // The work tree as a publish that leaves staged.md out must leave it, whatever stopped it.
    void expect_put_back(std::filesystem::path const& site, char const* a_status)
    {
        // `a_status` is the line expected for a.md ahead of the staged one: empty once its edit is
        // committed, ` M a.md` plus a newline if it were still pending. `M` in the first column
        // means staged.md is still in the index.
        EXPECT_EQ(test::sh(site, "git status --porcelain"), std::string(a_status) + "M  staged.md\n");
        EXPECT_EQ(test::sh(site, "git stash list"), "");
        EXPECT_FALSE(std::filesystem::exists(site / ".git/rebase-merge"));
    }

    // Waits for `done`, polling; false when `limit` passed first.
    static bool wait_until(std::function<bool()> const& done, std::chrono::milliseconds limit = 30s)
    {
        // The condition is tried before the clock is read, so one that already holds succeeds
        // under any limit.
        auto const until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    bool git_is_waiting() const { return !test::processes_mentioning(listener.url()).empty(); }

    test::SilentListener listener;
};

TEST_F(NetworkStop, AStalledRemoteEndsPublishAndPullWithinTheLimit)
{
    auto site = stalled_site();
    auto const limit = 2s;
    // The limit, then at most the grace a stopped group gets before it is killed, the sampling and the local
    // steps.
    auto const within = limit + 8s;

    auto started = std::chrono::steady_clock::now();
    // The publish commits before it turns to the remote, which is why `Edit` is in the log below
    // although the call fails.
    auto published = git_sync(site.string(), "Edit", std::vector<std::string> { "a.md" }, limit);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error(),
        "origin sent nothing for 2 seconds, so Velk stopped the publish and put everything back as it was. Anything "
        "just committed stays committed on this computer; publish again once the remote answers.");
    // The lower bound shows that the call really waited for the limit and did not fail at once for
    // another reason.
    EXPECT_GE(took, limit);
    EXPECT_LT(took, within);
    EXPECT_EQ(test::processes_mentioning(listener.url()), std::vector<std::string> {});
    EXPECT_EQ(test::sh_line(site, "git log -1 --format=%s"), "Edit");
    expect_put_back(site, "");

    started = std::chrono::steady_clock::now();
    auto pulled = git_pull(site.string(), limit);
    took = std::chrono::steady_clock::now() - started;
    // A stopped pull is a value with an outcome, while a stopped publish is an error.
    ASSERT_TRUE(pulled);
    EXPECT_EQ(pulled->outcome, "offline");
    EXPECT_EQ(pulled->message,
        "origin sent nothing for 2 seconds, so Velk stopped the pull. Nothing changed; check your connection and try "
        "again.");
    EXPECT_GE(took, limit);
    EXPECT_LT(took, within);
    EXPECT_EQ(test::processes_mentioning(listener.url()), std::vector<std::string> {});
}

TEST_F(NetworkStop, ACancelEndsPublishAndPull)
{
    auto site = stalled_site();

    // `std::launch::async` is needed: a deferred call would not start before `get()`, and the wait
    // for git below would run out.
    auto publishing = std::async(std::launch::async, [&] { return git_sync(site.string(), "Edit", std::vector<std::string> { "a.md" }); });
    // Waiting for git first puts the cancel in the middle of the network step.
    ASSERT_TRUE(wait_until([&] { return git_is_waiting(); }));
    cancel_git_operations();
    ASSERT_EQ(publishing.wait_for(30s), std::future_status::ready);
    auto published = publishing.get();
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error(),
        "You cancelled the publish, so Velk stopped git and put everything back as it was. Anything just committed "
        "stays committed on this computer.");
    EXPECT_EQ(test::processes_mentioning(listener.url()), std::vector<std::string> {});
    expect_put_back(site, "");

    auto pulling = std::async(std::launch::async, [&] { return git_pull(site.string()); });
    // That the pull gets as far as waiting also shows that the earlier cancel does not carry over
    // to the next operation.
    ASSERT_TRUE(wait_until([&] { return git_is_waiting(); }));
    cancel_git_operations();
    ASSERT_EQ(pulling.wait_for(30s), std::future_status::ready);
    auto pulled = pulling.get();
    ASSERT_TRUE(pulled);
    EXPECT_EQ(pulled->outcome, "cancelled");
    EXPECT_EQ(pulled->message, "You cancelled the pull, so Velk stopped git and put everything back. Nothing was pulled.");
    EXPECT_EQ(test::processes_mentioning(listener.url()), std::vector<std::string> {});
}

TEST_F(NetworkStop, NoGitOutlivesVelkEndedByASignal)
{
    auto site = stalled_site();
    for (int signal : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(signal);
        auto open = nlohmann::json { { "path", site.string() } }.dump();
        auto pull = nlohmann::json { { "root", site.string() } }.dump();
        std::vector<std::string> args { VELK_CMD, "--grant", site.string(), "list_vault", open, "git_pull", pull };
        std::vector<char*> argv;
        // The pointers lead into the strings of `args`, so `args` must not change or go away
        // before the spawn.
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t velk = 0;
        // `posix_spawn` returns the error number itself, with 0 for success.
        ASSERT_EQ(::posix_spawn(&velk, VELK_CMD, &actions, nullptr, argv.data(), environ), 0);
        ::posix_spawn_file_actions_destroy(&actions);

        ASSERT_TRUE(wait_until([&] { return git_is_waiting(); }));
        ::kill(velk, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(velk, &status, 0), velk);
        // Velk has to die of the signal itself; catching it and exiting with a code would fail
        // here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // Git need not be gone at the moment Velk is, so it gets up to 10 seconds to end.
        EXPECT_TRUE(wait_until([&] { return !git_is_waiting(); }, 10s)) << test::processes_mentioning(listener.url()).size();
    }
}

}
}
