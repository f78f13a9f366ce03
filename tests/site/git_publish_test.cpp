/*
 * Drives `git_sync` on real repositories and checks the bare remote, the site's history and its
 * work tree. A publish first settles where to push, then commits the chosen files, brings in the
 * remote's commits beneath that commit and pushes. When it is refused at the first step, nothing
 * changes; when bringing in the remote's commits fails, the commit stays on this computer and the
 * remote is as it was. A second clone acts as another computer whose pushes move the remote ahead.
 * Edits left out of the commit must come through all this as they were.
 */
#include "site/git_publish.hpp"
#include "site/git_support.hpp"

namespace velk::site {
namespace {

using Publish = test::GitRepos;

// What the remote's main branch holds: "path:text" per file, in path order.
std::string remote_files(std::filesystem::path const& remote)
{
    // The bare remote has no work tree, so the text is read from git's objects. `IFS=` and `-r`
    // keep spaces and backslashes in names. Nothing is printed between files, so the expected
    // strings rely on each text ending in a newline.
    return test::sh(remote,
        "git ls-tree -r --name-only main | while IFS= read -r f; do printf '%s:' \"$f\"; git show \"main:$f\"; done");
}

TEST_F(Publish, CommitsEverythingPullsAndPushes)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/a.md", "a\n" }, { "src/content/b.md", "b\n" } });
    open_project(site);
    // The other computer changes b.md while the site changes a.md and adds c.md, so the two sides
    // combine without a conflict.
    push_from_other("src/content/b.md", "b from other\n");
    test::write_text(site / "src/content/a.md", "a edited\n");
    test::write_text(site / "src/content/c.md", "c\n");

    // A message of nothing but white space counts as none and gets the default. `std::nullopt` as
    // the choice means every change.
    auto log = git_sync(site.string(), "  \n", std::nullopt);
    ASSERT_TRUE(log) << log.error();
    EXPECT_NE(log->find("[commit] "), std::string::npos) << *log;
    EXPECT_EQ(remote_files(remote), "src/content/a.md:a edited\nsrc/content/b.md:b from other\nsrc/content/c.md:c\n");
    auto subject = test::sh_line(remote, "git log -1 --format=%s main");
    // The time of the run is not known in advance, so the start and the length are checked in
    // place of the full text.
    EXPECT_TRUE(subject.starts_with("Content update 20")) << subject;
    EXPECT_EQ(subject.size(), std::string("Content update 2026-01-09 23:05").size()) << subject;
    EXPECT_EQ(test::sh(site, "git status --porcelain"), "");

    test::write_text(site / "src/content/a.md", "a again\n");
    ASSERT_TRUE(git_sync(site.string(), "My words", std::nullopt));
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "My words");
}

TEST_F(Publish, LeavesFilesOutAndPublishesAStagedRename)
{
    // The chosen paths are relative to the repository's top folder, for a site there and in a sub-folder.
    for (std::string prefix : { "", "site/" }) {
        SCOPED_TRACE(prefix);
        // The prefix lengths 0 and 5 give the folders repo0 and repo5, so the two rounds do not
        // share a repository.
        auto repo = temp / ("repo" + std::to_string(prefix.size()));
        std::filesystem::remove_all(remote);
        test::sh(temp.path(), "git init -q --bare -b main remote.git");
        make_repo(repo, { { prefix + "src/content/old.md", "old\n" }, { prefix + "src/content/gone.md", "gone\n" },
                            { prefix + "package.json", "{}\n" } });
        auto site = repo / prefix;
        open_project(site);
        // The new name holds a `*`, which git would read as a pattern unless the path is taken
        // literally, and `-lead.md` below could pass for an option. Both the rename and the
        // deletion are already staged when the publish starts.
        test::sh(site, "git mv src/content/old.md 'src/content/new*.md' && git rm -q src/content/gone.md");
        test::write_text(site / "src/content/fresh.md", "fresh\n");
        test::write_text(site / "-lead.md", "lead\n");
        test::write_text(site / "package.json", "{\"left\": \"out\"}\n");

        // A rename is chosen by both of its paths, the new and the old. package.json is the one
        // change not listed.
        auto log = git_sync(site.string(), "Content only",
            std::vector<std::string> { prefix + "src/content/new*.md", prefix + "src/content/old.md",
                prefix + "src/content/gone.md", prefix + "src/content/fresh.md", prefix + "-lead.md" });
        ASSERT_TRUE(log) << log.error();
        // old.md and gone.md are gone from the remote, and package.json still has its first text
        // there.
        EXPECT_EQ(remote_files(remote), prefix + "-lead.md:lead\n" + prefix + "package.json:{}\n" + prefix + "src/content/fresh.md:fresh\n" + prefix
                + "src/content/new*.md:old\n");
        // The file left out is still changed, and nothing else is left over.
        EXPECT_EQ(test::sh(repo, "git status --porcelain"), " M " + prefix + "package.json\n");
    }
}

TEST_F(Publish, ConflictWithTheRemoteIsPutBackAndNamed)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/blog/a.md", "a\n" } });
    open_project(site);
    push_from_other("src/content/blog/a.md", "theirs\n");
    // Both sides replace the same single line, so git cannot combine them.
    test::write_text(site / "src/content/blog/a.md", "mine\n");

    auto log = git_sync(site.string(), "Mine", std::nullopt);
    ASSERT_FALSE(log);
    // Only the start is compared, because git's own output follows after `pull failed:`.
    EXPECT_TRUE(log.error().starts_with("src/content/blog/a.md changed both on this computer and on the remote, so Velk "
                                        "stopped the pull and put everything back. Nothing was published, and anything "
                                        "just committed stays committed on this computer.\n\npull failed:\n"))
        << log.error();
    // The commit stays, no rebase is left half done, and the remote is untouched.
    EXPECT_EQ(test::sh_line(site, "git log -1 --format=%s"), "Mine");
    EXPECT_EQ(test::read_text(site / "src/content/blog/a.md"), "mine\n");
    // Git keeps a rebase in progress in one of these two folders, depending on the method it uses,
    // so both must be absent.
    EXPECT_FALSE(std::filesystem::exists(site / ".git/rebase-merge"));
    EXPECT_FALSE(std::filesystem::exists(site / ".git/rebase-apply"));
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "other");
}

TEST_F(Publish, NothingToPublishStillPushesEarlierCommits)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    // This commit is made by hand and not pushed, leaving the publish with nothing to commit but
    // something to push.
    test::sh(site, "echo b > b.md && git add b.md && git commit -qm earlier");

    auto log = git_sync(site.string(), "", std::nullopt);
    ASSERT_TRUE(log) << log.error();
    EXPECT_TRUE(log->starts_with("[commit] skipped (nothing staged)\n")) << *log;
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "earlier");

    // An empty choice commits nothing, not even what is staged.
    test::sh(site, "echo c > c.md && git add c.md");
    // An empty list differs from `std::nullopt`: it chooses no file, while `std::nullopt` chooses
    // every change.
    auto none = git_sync(site.string(), "Nothing", std::vector<std::string> {});
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->starts_with("[commit] skipped (nothing selected)\n")) << *none;
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "earlier");
    // `A` in the first column shows that c.md is still staged as a new file.
    EXPECT_EQ(test::sh(site, "git status --porcelain"), "A  c.md\n");
}

TEST_F(Publish, WhereToPublishIsCheckedBeforeCommitting)
{
    struct Row {
        char const* name;
        char const* arrange;
        char const* error;
    };
    // In the last row the branch name holds a `$`, so it stands plain in the sentence but quoted
    // in the command the user is to run. The second remote is only configured, since the refusal
    // comes before any remote is contacted.
    std::vector<Row> const rows {
        { "no remote", "git remote remove origin",
            "This site has no remote to publish to. Add one with `git remote add origin URL`." },
        { "a detached HEAD", "git checkout -q --detach",
            "This repository is not on a branch (a detached HEAD), so there is no branch to publish. Check out a "
            "branch in a terminal first. Nothing was committed." },
        { "two remotes and no upstream", "git remote add mirror ../mirror.git && git checkout -q -b 'dra$ft'",
            "The branch dra$ft is not linked to a branch on a remote, and this site has more than one remote, so Velk "
            "does not know where to publish it. Run `git push -u origin 'dra$ft'` once in a terminal in this folder, "
            "then publish again. Nothing was committed." },
    };
    int index = 0;
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto site = temp / ("site" + std::to_string(index++));
        std::filesystem::remove_all(remote);
        test::sh(temp.path(), "git init -q --bare -b main remote.git");
        make_repo(site, { { "a.md", "a\n" } });
        open_project(site);
        test::sh(site, row.arrange);
        test::write_text(site / "a.md", "edited\n");
        // An unchanged head and an edit still unstaged show that the refusal came before the
        // commit, and before anything was added to the index.
        auto const head = test::sh_line(site, "git rev-parse HEAD");

        auto log = git_sync(site.string(), "Edit", std::nullopt);
        ASSERT_FALSE(log);
        EXPECT_EQ(log.error(), row.error);
        EXPECT_EQ(test::sh_line(site, "git rev-parse HEAD"), head);
        EXPECT_EQ(test::sh(site, "git status --porcelain"), " M a.md\n");
    }
}

TEST_F(Publish, ABranchWithoutUpstreamIsPushedToTheOneRemoteAndLinked)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    // The new branch has no upstream, but with a single remote there is just one place it can go.
    test::sh(site, "git checkout -q -b draft && echo b > b.md");
    auto log = git_sync(site.string(), "Draft", std::nullopt);
    ASSERT_TRUE(log) << log.error();
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s draft"), "Draft");
    EXPECT_EQ(test::sh_line(site, "git rev-parse --abbrev-ref @{u}"), "origin/draft");

    // Once the remote has the branch, a publish without the link still brings in what others pushed there.
    test::sh(site, "git branch --unset-upstream && git fetch -q");
    // The site has fetched, so it knows `origin/draft` although the link is gone. The other
    // computer then adds a commit to that branch, and a push that did not bring it in first would
    // be rejected.
    auto other = other_computer();
    test::sh(other, "git fetch -q && git checkout -q draft && echo c > c.md && git add c.md && git commit -qm theirs && git push -q");
    test::sh(site, "git fetch -q && echo d > d.md");
    auto again = git_sync(site.string(), "Mine", std::nullopt);
    ASSERT_TRUE(again) << again.error();
    // The log runs from newest to oldest, so `Mine` was placed on top of `theirs`.
    EXPECT_EQ(test::sh_line(remote, "git log --format=%s -2 draft"), "Mine\ntheirs");
}

TEST_F(Publish, LeftOutEditsThatOverlapWithTheRemoteArePutBackAndNothingIsPublished)
{
    auto site = temp / "site";
    make_repo(site, { { "c/a.md", "a\n" }, { "c/b.md", "b\n" }, { "c/d.md", "d\n" }, { "c/e.md", "e\n" } });
    open_project(site);
    auto other = other_computer();
    // The other computer changes a, b and d, the same files the site edits next without publishing
    // them; e.md is left to the rename alone.
    test::sh(other, "for f in a b d; do echo theirs > c/$f.md; done && git commit -qam theirs && git push -q");
    for (auto name : { "a", "b", "d" })
        test::write_text(site / "c" / (std::string(name) + ".md"), "mine\n");
    test::sh(site, "git mv c/e.md c/e2.md");
    auto const remote_head = test::sh_line(remote, "git rev-parse main");

    // Only the rename is published. It does not touch the other computer's files, so the clash
    // comes from the edits left out, not from the commit.
    auto log = git_sync(site.string(), "m", std::vector<std::string> { "c/e2.md", "c/e.md" });
    ASSERT_FALSE(log);
    // Three files overlap: two are named and the third is counted as 1 more.
    EXPECT_EQ(log.error(), "Your unpublished edits to c/a.md, c/b.md and 1 more overlap with changes on the remote; "
                           "Velk put them back as they were and published nothing.");
    EXPECT_EQ(test::sh_line(remote, "git rev-parse main"), remote_head);
    // The edits are as they were, without conflict markers, and git's stash keeps a copy.
    EXPECT_EQ(test::sh(site, "git status --porcelain"), " M c/a.md\n M c/b.md\n M c/d.md\n");
    for (auto name : { "a", "b", "d" })
        EXPECT_EQ(test::read_text(site / "c" / (std::string(name) + ".md")), "mine\n");
    EXPECT_EQ(test::sh_line(site, "git stash list --format=%gs"), "autostash");
    // The rename stays committed on this computer only.
    EXPECT_EQ(test::sh_line(site, "git log -1 --format=%s"), "m");
    // The parent of the local commit is the parent of the remote's newest one, so the commit is
    // back on the old base and not on top of `theirs`.
    EXPECT_EQ(test::sh_line(site, "git rev-parse HEAD~1"), test::sh_line(site, "git rev-parse origin/main~1"));
}

TEST_F(Publish, LeftOutChangesKeepWhatWasStaged)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" }, { "staged.md", "s\n" }, { "edited.md", "e\n" } });
    open_project(site);
    // Gives the publish something to bring in, so it has to move its commit while two edits are
    // still pending.
    push_from_other("theirs.md", "theirs\n");
    test::write_text(site / "a.md", "a published\n");
    test::write_text(site / "staged.md", "s staged\n");
    test::write_text(site / "edited.md", "e edited\n");
    test::sh(site, "git add staged.md");

    auto log = git_sync(site.string(), "Only a", std::vector<std::string> { "a.md" });
    ASSERT_TRUE(log) << log.error();
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "Only a");
    // The columns tell the two apart: edited.md is still changed only in the work tree, staged.md
    // still in the index.
    EXPECT_EQ(test::sh(site, "git status --porcelain"), " M edited.md\nM  staged.md\n");
    // Whatever was set aside during the publish has been taken back, unlike after an overlap,
    // where a copy stays in the stash.
    EXPECT_EQ(test::sh(site, "git stash list"), "");
}

}
}
