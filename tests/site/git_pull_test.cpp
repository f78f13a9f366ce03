/*
 * Runs git_pull on real repositories and compares its report with what is left on disk. The
 * GitRepos fixture supplies the pieces in order: make_repo commits and publishes a clone,
 * open_project sets the folder that paths are checked against, and push_from_other moves the
 * remote ahead from a second clone. A pull that cannot go through still comes back as a report
 * with an outcome word, so the tests read its message, files and log. The error side appears here
 * just for a path outside the open project.
 */
#include "site/git_pull.hpp"
#include "site/git_support.hpp"

#include <nlohmann/json.hpp>

namespace velk::site {
namespace {

using Pull = test::GitRepos;

TEST_F(Pull, FastForwardsACleanBranch)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/a.md", "a\n" } });
    open_project(site);
    // The commit goes straight from the second clone to the remote, so the site is one commit
    // behind and does not know it until git_pull fetches.
    push_from_other("src/content/a.md", "a from other\n");
    // An untracked file that the remote does not touch must not block the pull, and it does not
    // count as a carried change: `carried` stays false below.
    test::write_text(site / "drafts/untracked.md", "mine\n");

    auto report = git_pull(site.string());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->outcome, "fast-forward");
    EXPECT_TRUE(report->ok);
    EXPECT_EQ(report->message, "Pulled 1 commit from origin/main.");
    EXPECT_EQ(report->pulled, 1);
    EXPECT_EQ(report->rebased, 0);
    EXPECT_FALSE(report->carried);
    EXPECT_EQ(report->changed, std::vector<std::string> { "src/content/a.md" });
    EXPECT_EQ(report->branch, "main");
    EXPECT_EQ(report->upstream, "origin/main");
    EXPECT_TRUE(report->log.starts_with("$ git fetch origin\n")) << report->log;
    // Searched for rather than matched at a fixed place, because what the fetch printed may stand
    // between the two commands.
    EXPECT_NE(report->log.find("$ git merge --ff-only refs/remotes/origin/main\n"), std::string::npos) << report->log;
    EXPECT_EQ(test::read_text(site / "src/content/a.md"), "a from other\n");

    auto again = git_pull(site.string());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->outcome, "up-to-date");
    EXPECT_EQ(again->message, "Already up to date with origin/main.");
}

TEST_F(Pull, RebasesLocalCommitsAndCarriesALocalEdit)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/a.md", "a\n" }, { "src/content/edit.md", "edit\n" } });
    open_project(site);
    // Three pushes make three remote commits, each with the default message "other", which the log
    // check at the end counts.
    for (auto name : { "x", "y", "z" })
        push_from_other(std::string("src/content/") + name + ".md", "remote\n");
    // The two local commits touch files the remote never changed, so replaying them cannot
    // conflict.
    test::sh(site, "echo 1 > one.md && git add one.md && git commit -qm one && echo 2 > two.md && git add two.md && "
                   "git commit -qm two");
    test::write_text(site / "src/content/edit.md", "edited, not committed\n");

    auto report = git_pull(site.string());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->outcome, "rebase") << report->message << "\n" << report->log;
    EXPECT_TRUE(report->ok);
    EXPECT_EQ(report->message,
        "Pulled 3 commits from origin/main. Your 2 commits not yet published now sit on top of them. Your uncommitted "
        "changes were set aside for the pull and put back.");
    EXPECT_EQ(report->pulled, 3);
    EXPECT_EQ(report->rebased, 2);
    EXPECT_TRUE(report->carried);
    // Just the files that came from the remote are listed: one.md, two.md and the edited edit.md
    // are absent although they differ from the old remote state.
    EXPECT_EQ(report->changed, (std::vector<std::string> { "src/content/x.md", "src/content/y.md", "src/content/z.md" }));
    EXPECT_EQ(test::read_text(site / "src/content/edit.md"), "edited, not committed\n");
    // Newest first: the two local commits sit on the three pulled ones with no merge commit
    // between. The sixth commit, "start", is cut off by -5.
    EXPECT_EQ(test::sh(site, "git log --format=%s -5"), "two\none\nother\nother\nother\n");
    // Putting the edit back must not leave a stash entry behind.
    EXPECT_EQ(test::sh(site, "git stash list"), "");
}

TEST_F(Pull, UntrackedFileInTheWayChangesNothing)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    push_from_other("src/content/new.md", "theirs\n");
    // The site has never tracked this path, so bringing in the remote commit would have to write
    // over a file git holds no copy of.
    test::write_text(site / "src/content/new.md", "mine, untracked\n");
    auto head = test::sh_line(site, "git rev-parse HEAD");

    auto report = git_pull(site.string());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->outcome, "untracked");
    EXPECT_FALSE(report->ok);
    EXPECT_EQ(report->files, std::vector<std::string> { "src/content/new.md" });
    EXPECT_EQ(report->message,
        "The remote adds src/content/new.md, and this computer already has a file there that git is not tracking. "
        "Nothing was pulled. Move or rename that file, then pull again.");
    // `files` names what stood in the way, while `changed` stays empty because nothing was pulled.
    EXPECT_TRUE(report->changed.empty());
    EXPECT_EQ(test::sh_line(site, "git rev-parse HEAD"), head);
    EXPECT_EQ(test::read_text(site / "src/content/new.md"), "mine, untracked\n");
}

TEST_F(Pull, ConflictIsUndonePuttingTheEditBack)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/a.md", "a\n" }, { "notes.md", "notes\n" } });
    open_project(site);
    push_from_other("src/content/a.md", "theirs\n");
    // Both sides replace the single line "a" of the same file, so replaying this commit on the
    // remote's must conflict. notes.md is edited after the commit and therefore stays uncommitted.
    test::sh(site, "echo mine > src/content/a.md && git commit -qam mine");
    test::write_text(site / "notes.md", "uncommitted\n");
    auto head = test::sh_line(site, "git rev-parse HEAD");

    auto report = git_pull(site.string());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->outcome, "conflict") << report->message << "\n" << report->log;
    EXPECT_EQ(report->files, std::vector<std::string> { "src/content/a.md" });
    // Just the opening is compared, which leaves the wording after it free.
    EXPECT_TRUE(report->message.starts_with("src/content/a.md changed both on this computer and on the remote, so Velk "
                                            "stopped and put everything back. Nothing was pulled, and your work is "
                                            "exactly as it was."))
        << report->message;
    // The same commit id shows that the local commit is the one from before the pull and not a
    // replayed copy with equal content.
    EXPECT_EQ(test::sh_line(site, "git rev-parse HEAD"), head);
    EXPECT_EQ(test::read_text(site / "notes.md"), "uncommitted\n");
    EXPECT_EQ(test::read_text(site / "src/content/a.md"), "mine\n");
}

TEST_F(Pull, OfflineRemoteIsExplained)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    test::ClosedPort closed;
    // The address changes after make_repo has pushed, since that push needs a working remote. The
    // upstream link stays in place, so git_pull gets past its earlier checks and fails at the
    // fetch.
    test::sh(site, "git remote set-url origin http://127.0.0.1:" + std::to_string(closed.port()) + "/site.git");

    auto report = git_pull(site.string());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->outcome, "offline") << report->log;
    EXPECT_EQ(report->message, "Could not reach origin. Check your internet connection and try again.");
    EXPECT_TRUE(report->log.starts_with("$ git fetch origin\n")) << report->log;
}

TEST_F(Pull, RefusalsBeforeTheFetch)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    // The parent folder is opened instead of the site, so that the plain folder at the end also
    // lies inside the project.
    open_project(temp.path());

    // The command to paste quotes a branch name a shell would read otherwise.
    test::sh(site, "git checkout -q -b 'fix$HOME;x'");
    auto no_upstream = git_pull(site.string());
    ASSERT_TRUE(no_upstream);
    EXPECT_EQ(no_upstream->outcome, "no-upstream");
    EXPECT_EQ(no_upstream->message,
        "The branch fix$HOME;x is not linked to a branch on the remote, so Velk does not know what to pull. Run `git "
        "push -u origin 'fix$HOME;x'` once in a terminal in this folder.");
    // Pushing without -u creates origin's copy of the branch but no link to it, so the advice
    // changes from pushing to setting the upstream. The closing `true` hides the failure of
    // removing an upstream that is not there, which sh would otherwise report.
    test::sh(site, "git push -q origin 'fix$HOME;x' && git branch -q --unset-upstream 2>/dev/null; true");
    EXPECT_EQ(git_pull(site.string())->message,
        "The branch fix$HOME;x is not linked to a branch on the remote, so Velk does not know what to pull. Run `git "
        "branch --set-upstream-to='origin/fix$HOME;x'` once in a terminal in this folder.");

    test::sh(site, "git checkout -q --detach");
    EXPECT_EQ(git_pull(site.string())->outcome, "detached");

    // An empty MERGE_HEAD is enough to count as a merge in progress. Going back to main first
    // takes the detached state away, so it cannot be the reason for the refusal.
    test::sh(site, "git checkout -q main && touch .git/MERGE_HEAD");
    auto busy = git_pull(site.string());
    EXPECT_EQ(busy->outcome, "busy");
    EXPECT_EQ(busy->message,
        "Git is in the middle of a merge in this repository. Finish it or abort it in a terminal, then pull again. Velk "
        "left it alone.");
    // No command was logged, so the refusal came before the fetch.
    EXPECT_EQ(busy->log, "");

    std::filesystem::create_directories(temp / "plain");
    EXPECT_EQ(git_pull((temp / "plain").string())->outcome, "failed");
    // A folder without a repository gives a report, but a path outside the project gives an error
    // and no report at all.
    EXPECT_EQ(git_pull("/").error(), "That location is outside the open project.");
}

}
}
