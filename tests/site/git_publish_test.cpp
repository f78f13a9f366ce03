#include "site/git_publish.hpp"
#include "site/git_support.hpp"

namespace velk::site {
namespace {

using Publish = test::GitRepos;

// What the remote's main branch holds: "path:text" per file, in path order.
std::string remote_files(std::filesystem::path const& remote)
{
    return test::sh(remote,
        "git ls-tree -r --name-only main | while IFS= read -r f; do printf '%s:' \"$f\"; git show \"main:$f\"; done");
}

TEST_F(Publish, CommitsEverythingPullsAndPushes)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/a.md", "a\n" }, { "src/content/b.md", "b\n" } });
    open_project(site);
    push_from_other("src/content/b.md", "b from other\n");
    test::write_text(site / "src/content/a.md", "a edited\n");
    test::write_text(site / "src/content/c.md", "c\n");

    auto log = git_sync(site.string(), "  \n", std::nullopt);
    ASSERT_TRUE(log) << log.error();
    EXPECT_NE(log->find("[commit] "), std::string::npos) << *log;
    EXPECT_EQ(remote_files(remote), "src/content/a.md:a edited\nsrc/content/b.md:b from other\nsrc/content/c.md:c\n");
    auto subject = test::sh_line(remote, "git log -1 --format=%s main");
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
        auto repo = temp / ("repo" + std::to_string(prefix.size()));
        std::filesystem::remove_all(remote);
        test::sh(temp.path(), "git init -q --bare -b main remote.git");
        make_repo(repo, { { prefix + "src/content/old.md", "old\n" }, { prefix + "src/content/gone.md", "gone\n" },
                            { prefix + "package.json", "{}\n" } });
        auto site = repo / prefix;
        open_project(site);
        test::sh(site, "git mv src/content/old.md 'src/content/new*.md' && git rm -q src/content/gone.md");
        test::write_text(site / "src/content/fresh.md", "fresh\n");
        test::write_text(site / "-lead.md", "lead\n");
        test::write_text(site / "package.json", "{\"left\": \"out\"}\n");

        auto log = git_sync(site.string(), "Content only",
            std::vector<std::string> { prefix + "src/content/new*.md", prefix + "src/content/old.md",
                prefix + "src/content/gone.md", prefix + "src/content/fresh.md", prefix + "-lead.md" });
        ASSERT_TRUE(log) << log.error();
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
    test::write_text(site / "src/content/blog/a.md", "mine\n");

    auto log = git_sync(site.string(), "Mine", std::nullopt);
    ASSERT_FALSE(log);
    EXPECT_TRUE(log.error().starts_with("src/content/blog/a.md changed both on this computer and on the remote, so Velk "
                                        "stopped the pull and put everything back. Nothing was published, and anything "
                                        "just committed stays committed on this computer.\n\npull failed:\n"))
        << log.error();
    // The commit stays, no rebase is left half done, and the remote is untouched.
    EXPECT_EQ(test::sh_line(site, "git log -1 --format=%s"), "Mine");
    EXPECT_EQ(test::read_text(site / "src/content/blog/a.md"), "mine\n");
    EXPECT_FALSE(std::filesystem::exists(site / ".git/rebase-merge"));
    EXPECT_FALSE(std::filesystem::exists(site / ".git/rebase-apply"));
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "other");
}

TEST_F(Publish, NothingToPublishStillPushesEarlierCommits)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    test::sh(site, "echo b > b.md && git add b.md && git commit -qm earlier");

    auto log = git_sync(site.string(), "", std::nullopt);
    ASSERT_TRUE(log) << log.error();
    EXPECT_TRUE(log->starts_with("[commit] skipped (nothing staged)\n")) << *log;
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "earlier");

    // An empty choice commits nothing, not even what is staged.
    test::sh(site, "echo c > c.md && git add c.md");
    auto none = git_sync(site.string(), "Nothing", std::vector<std::string> {});
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->starts_with("[commit] skipped (nothing selected)\n")) << *none;
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "earlier");
    EXPECT_EQ(test::sh(site, "git status --porcelain"), "A  c.md\n");
}

TEST_F(Publish, WithoutUpstreamThePullStepFailsAndTheCommitStays)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    test::sh(site, "git checkout -q -b draft && echo b > b.md");
    auto log = git_sync(site.string(), "Draft", std::nullopt);
    ASSERT_FALSE(log);
    EXPECT_TRUE(log.error().starts_with("pull failed:\n")) << log.error();
    EXPECT_EQ(test::sh_line(site, "git log -1 --format=%s"), "Draft");
}

}
}
