/*
 * Runs git_status on real clones whose working trees are changed after the first commit, and
 * compares the listed changes, counts and outside marks. The marks follow from the optional
 * content folder passed as the second argument. Paths are given from the top of the repository,
 * even when the site is a folder inside it. open_project has to come before each call, because the
 * folder is checked against the open project.
 */
#include "site/git_status.hpp"
#include "site/git_support.hpp"

#include <nlohmann/json.hpp>

namespace velk::site {
namespace {

using GitStatusCommand = test::GitRepos;

// Leaves out the branch and the counts, so that a test can compare the complete list in one go,
// its order included.
nlohmann::json changes_of(GitStatus const& status)
{
    return nlohmann::json(status.changes);
}

TEST_F(GitStatusCommand, EveryKindOfChangeMarkedForASiteAtTheTop)
{
    auto site = temp / "site";
    make_repo(site, { { "src/content/blog/a.md", "a\n" }, { "src/content/blog/old.md", "old\n" },
                        { "src/content/gone.md", "gone\n" }, { "src/pages/index.astro", "page\n" },
                        { "package.json", "{}\n" } });
    open_project(site);
    test::write_text(site / "src/content/blog/a.md", "a changed\n");
    test::write_text(site / "package.json", "{\"name\": \"x\"}\n");
    // Removed on disk without telling git, so the deletion is unstaged and must still be reported.
    std::filesystem::remove(site / "src/content/gone.md");
    test::write_text(site / "src/content/new file.md", "new\n");
    test::write_text(site / "public/og.png", "png");
    test::write_text(site / "src/assets/Hero.JPG", "jpg");
    test::write_text(site / "src/components/new/Card.astro", "card");
    test::write_text(site / "src/content/.obsidian/app.json", "{}");
    // Staging the move lets git report one rename instead of a deletion and an untracked file.
    // Staging "new file.md" makes it added rather than untracked.
    test::sh(site, "git mv src/content/blog/old.md src/content/blog/renamed.md && git add 'src/content/new file.md'");

    auto status = git_status(site.string(), (site / "src/content").string());
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->branch, "main");
    EXPECT_EQ(status->ahead, 0);
    EXPECT_EQ(status->behind, 0);
    // Tracked changes come first by path, then the untracked ones. Git names an untracked folder
    // once instead of its files, and the mark goes by that folder's path: src/assets/ is outside
    // although Hero.JPG inside it would not be as a file of its own.
    EXPECT_EQ(changes_of(*status), nlohmann::json::parse(R"([
        {"path": "package.json", "status": "modified", "outside": true},
        {"path": "src/content/blog/a.md", "status": "modified", "outside": false},
        {"path": "src/content/blog/renamed.md", "status": "renamed", "origPath": "src/content/blog/old.md", "outside": false},
        {"path": "src/content/gone.md", "status": "deleted", "outside": false},
        {"path": "src/content/new file.md", "status": "added", "outside": false},
        {"path": "public/", "status": "untracked", "outside": false},
        {"path": "src/assets/", "status": "untracked", "outside": true},
        {"path": "src/components/", "status": "untracked", "outside": true},
        {"path": "src/content/.obsidian/", "status": "untracked", "outside": true}])"));

    // Without the content folder nothing is outside.
    auto unmarked = git_status(site.string(), std::nullopt);
    // The same working tree is read again, so any difference in the marks comes from the missing
    // content folder alone.
    ASSERT_TRUE(unmarked);
    for (auto const& change : unmarked->changes)
        EXPECT_FALSE(change.outside) << change.path;
}

TEST_F(GitStatusCommand, SiteInASubFolderMarksByItsOwnFolders)
{
    auto repo = temp / "repo";
    make_repo(repo, { { "site/src/content/a.md", "a\n" }, { "site/public/robots.txt", "x\n" }, { "notes/todo.md", "t\n" },
                        { "site/astro.config.mjs", "export default {}\n" } });
    auto site = repo / "site";
    // Just the site is opened, not the repository around it, yet the change in notes/ is still
    // listed below, because the status covers the whole repository.
    open_project(site);
    test::write_text(site / "src/content/a.md", "a changed\n");
    test::write_text(site / "public/robots.txt", "y\n");
    test::write_text(site / "astro.config.mjs", "export default { site: 'x' }\n");
    test::write_text(repo / "notes/todo.md", "t changed\n");

    auto status = git_status(site.string(), (site / "src/content").string());
    ASSERT_TRUE(status) << status.error();
    // Keyed by path, so this test checks the marks without depending on the order of the list.
    std::map<std::string, bool> outside;
    for (auto const& change : status->changes)
        outside[change.path] = change.outside;
    // Here public/ and src/content/ count as inside below site/ and nowhere else. The site's own
    // configuration file is outside, just like the notes beside the site.
    EXPECT_EQ(outside, (std::map<std::string, bool> { { "notes/todo.md", true }, { "site/astro.config.mjs", true },
                           { "site/public/robots.txt", false }, { "site/src/content/a.md", false } }));

    // A content folder outside the open project marks nothing.
    auto elsewhere = git_status(site.string(), (repo / "notes").string());
    // The call still succeeds: a content folder that cannot be used costs the marks and not the
    // status.
    ASSERT_TRUE(elsewhere);
    for (auto const& change : elsewhere->changes)
        EXPECT_FALSE(change.outside) << change.path;
}

TEST_F(GitStatusCommand, AnUntrackedFolderHoldingTheContentIsListedFileByFile)
{
    // A site whose sources were never committed: git names all of "src/" as one untracked folder, notes and
    // pages together.
    auto site = temp / "site";
    make_repo(site, { { "package.json", "{}\n" } });
    open_project(site);
    // Written after make_repo, whose `git add -A` would otherwise have committed them.
    test::write_text(site / "src/content/blog/a.md", "a\n");
    test::write_text(site / "src/content/blog/trip/photo.jpg", "jpg");
    test::write_text(site / "src/pages/index.astro", "page\n");
    test::write_text(site / "src/components/Card.astro", "card\n");
    test::write_text(site / "drafts/idea.md", "idea\n");

    auto status = git_status(site.string(), (site / "src/content").string());
    ASSERT_TRUE(status) << status.error();
    // One row for src/ could carry just one mark, though it holds both notes and pages. It is
    // therefore split into files, down to the photo in trip/, while drafts/ holds no content and
    // stays a single row.
    EXPECT_EQ(changes_of(*status), nlohmann::json::parse(R"([
        {"path": "drafts/", "status": "untracked", "outside": true},
        {"path": "src/components/Card.astro", "status": "untracked", "outside": true},
        {"path": "src/content/blog/a.md", "status": "untracked", "outside": false},
        {"path": "src/content/blog/trip/photo.jpg", "status": "untracked", "outside": false},
        {"path": "src/pages/index.astro", "status": "untracked", "outside": true}])"));

    // The same for a site in a folder of its own that git has never seen.
    auto repo = temp / "repo";
    test::write_text(repo / "README.md", "r\n");
    // This repository is made by hand, with the author given for the one commit and no remote, so
    // the status must also work without an upstream.
    test::sh(repo, "git init -q && git add -A && git -c user.name=t -c user.email=t@example.com commit -qm start");
    test::write_text(repo / "site/src/content/a.md", "a\n");
    test::write_text(repo / "site/astro.config.mjs", "export default {}\n");
    // The open project moves to the new site; with the old one still set, the call would be
    // refused as outside it.
    open_project(repo / "site");
    auto nested = git_status((repo / "site").string(), (repo / "site/src/content").string());
    ASSERT_TRUE(nested) << nested.error();
    EXPECT_EQ(changes_of(*nested), nlohmann::json::parse(R"([
        {"path": "site/astro.config.mjs", "status": "untracked", "outside": true},
        {"path": "site/src/content/a.md", "status": "untracked", "outside": false}])"));
}

TEST_F(GitStatusCommand, AheadAndBehindAsGitLastSawTheRemote)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    push_from_other("b.md", "b\n");
    test::sh(site, "echo 1 > c.md && git add c.md && git commit -qm one && echo 2 > d.md && git add d.md && git commit -qm two");
    // The remote already has one more commit, but git_status does not fetch, so behind stays 0
    // until the test fetches by hand.
    auto before_fetch = git_status(site.string(), std::nullopt);
    ASSERT_TRUE(before_fetch);
    EXPECT_EQ(before_fetch->ahead, 2);
    EXPECT_EQ(before_fetch->behind, 0);
    test::sh(site, "git fetch -q");
    auto after_fetch = git_status(site.string(), std::nullopt);
    ASSERT_TRUE(after_fetch);
    EXPECT_EQ(after_fetch->ahead, 2);
    EXPECT_EQ(after_fetch->behind, 1);
    // Everything was committed, and being ahead or behind is not a change in the working tree.
    EXPECT_TRUE(after_fetch->changes.empty());
}

TEST_F(GitStatusCommand, RefusesFoldersOutsideGitAndOutsideTheProject)
{
    auto plain = temp / "plain";
    std::filesystem::create_directories(plain);
    open_project(plain);
    EXPECT_EQ(git_status(plain.string(), std::nullopt).error(), "not a git repository");
    // The parent of the open project is refused for its place, with a different error from that of
    // a folder inside the project that has no repository.
    EXPECT_EQ(git_status(temp.path().string(), std::nullopt).error(), "That location is outside the open project.");
}

}
}
