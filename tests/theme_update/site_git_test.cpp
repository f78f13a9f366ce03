/*
 * Checks how a site's git state is read, against real repositories made in a temporary folder, and
 * which relative paths count as inside a site. The git tests commit some files, change the working
 * tree, then compare the lists that come back. Paths in those lists are relative to the site, even
 * when the repository starts higher up. The last test needs no git: it builds a folder with
 * symlinks and tries good and bad paths on it.
 */
#include "site/git_support.hpp"
#include "theme_update/site_git.hpp"

#include <gtest/gtest.h>

namespace velk::theme_update {
namespace {

using SiteGit = test::GitRepos;
using Changed = std::map<std::string, bool>;

TEST_F(SiteGit, FolderWithoutGitOrWithoutCommitNeedsGit)
{
    auto plain = temp / "plain";
    std::filesystem::create_directories(plain);
    auto fresh = temp / "fresh";
    std::filesystem::create_directories(fresh);
    test::sh(fresh, "git init -q -b main");
    test::write_text(fresh / "a.txt", "a\n");

    // git fails for a different reason in each folder, no repository in one and no commit in the
    // other, yet both must give the same message.
    for (auto const& folder : { plain, fresh }) {
        EXPECT_EQ(require_git_head(folder), std::unexpected(std::string(NEEDS_GIT_MESSAGE))) << folder;
        EXPECT_EQ(uncommitted(folder), std::unexpected(std::string(NEEDS_GIT_MESSAGE))) << folder;
        EXPECT_EQ(uncommitted_among(folder, { "a.txt" }), std::unexpected(std::string(NEEDS_GIT_MESSAGE)));
    }
    EXPECT_EQ(require_git_repo(plain, { "status" }), std::unexpected(std::string(NEEDS_GIT_MESSAGE)));
    // Any other failure is git's own text.
    EXPECT_EQ(require_git_repo(fresh, { "rev-parse", "--verify", "no-such-branch" }),
        std::unexpected(std::string("fatal: Needed a single revision")));
    // With no commit there is no HEAD to list, and that is a failure, not an empty set.
    EXPECT_FALSE(tracked_in(fresh, "HEAD"));
}

TEST_F(SiteGit, SiteAtTheTopListsTrackedAndUntrackedChanges)
{
    auto site = temp / "site";
    make_repo(site, { { "package.json", "{}\n" }, { "src/a.astro", "a\n" }, { "src/b.astro", "b\n" },
                        { "gone.txt", "g\n" } });
    auto head = require_git_head(site);
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(*head, test::sh_line(site, "git rev-parse HEAD"));

    test::write_text(site / "src/a.astro", "changed\n");
    test::write_text(site / "src/new/deep/c.astro", "new\n");
    std::filesystem::remove(site / "gone.txt");
    test::write_text(site / "staged.txt", "s\n");
    test::sh(site, "git add staged.txt");

    // The flag is true for a path git already knows, which includes a deleted file and one that is
    // only staged, and false for an untracked one. A new folder is listed down to its file, not as
    // "src/new/".
    EXPECT_EQ(uncommitted(site),
        (Changed { { "gone.txt", true }, { "src/a.astro", true }, { "src/new/deep/c.astro", false },
            { "staged.txt", true } }));
    // The answer keeps the order of the question, not sorted order. The unchanged src/b.astro and
    // the path that does not exist drop out.
    EXPECT_EQ(uncommitted_among(site, { "src/new/deep/c.astro", "src/b.astro", "src/a.astro", "missing" }),
        (std::vector<std::string> { "src/new/deep/c.astro", "src/a.astro" }));
    // This reads the commit, not the disk or the index: gone.txt is still listed and staged.txt is
    // not.
    EXPECT_EQ(tracked_in(site, *head),
        (std::set<std::string> { "gone.txt", "package.json", "src/a.astro", "src/b.astro" }));
}

TEST_F(SiteGit, SiteInASubFolderSeesOnlyItsOwnPaths)
{
    auto repo = temp / "repo";
    // sitemap.txt, and site-notes.txt below, begin with the folder's name, so matching on "site"
    // without the slash would wrongly take them in.
    make_repo(repo, { { "site/src/a.astro", "a\n" }, { "site/package.json", "{}\n" }, { "notes/todo.md", "t\n" },
                        { "sitemap.txt", "x\n" } });
    auto site = repo / "site";
    test::write_text(site / "src/a.astro", "changed\n");
    test::write_text(site / "extra.txt", "e\n");
    test::write_text(repo / "notes/todo.md", "changed\n");
    test::write_text(repo / "sitemap.txt", "changed\n");
    test::write_text(repo / "site-notes.txt", "outside\n");

    EXPECT_EQ(uncommitted(site), (Changed { { "extra.txt", false }, { "src/a.astro", true } }));
    EXPECT_EQ(tracked_in(site, "HEAD"), (std::set<std::string> { "package.json", "src/a.astro" }));
}

TEST_F(SiteGit, PathsWithSpacesAndUnicodeComeBackAsWritten)
{
    auto site = temp / "site";
    // By default git prints names like these quoted and escaped; the lists must hold the raw
    // bytes.
    make_repo(site, { { "src/Ünïcode name.astro", "a\n" }, { "tab\there.txt", "t\n" } });
    test::write_text(site / "src/Ünïcode name.astro", "b\n");
    test::write_text(site / "tab\there.txt", "u\n");
    EXPECT_EQ(uncommitted(site), (Changed { { "src/Ünïcode name.astro", true }, { "tab\there.txt", true } }));
    EXPECT_EQ(tracked_in(site, "HEAD"), (std::set<std::string> { "src/Ünïcode name.astro", "tab\there.txt" }));
}

TEST(InsideSite, OnlyPlainPartsWithoutLinkedFolders)
{
    test::TempFolder temp;
    auto root = temp / "site";
    std::filesystem::create_directories(root / "src/real");
    std::filesystem::create_directories(temp / "outside");
    std::filesystem::create_directory_symlink(temp / "outside", root / "src/linked");
    // The target is relative to src, so this link stays inside the site. Paths through it are
    // refused all the same: a linked folder is refused wherever it leads.
    std::filesystem::create_directory_symlink("real", root / "src/alias");
    // Only folders on the way are checked for links, so a link as the last part is accepted, even
    // this one, whose target does not exist.
    std::filesystem::create_symlink(temp / "outside/file", root / "src/real/file-link");

    struct Case {
        std::string rel;
        bool inside;
    };
    // Folders need not exist, and a backslash is an ordinary character in a name. Refused are
    // empty parts (from "", "a//b" or a trailing "/"), "." and "..", a leading "/" and a
    // drive-like "c:".
    for (auto const& [rel, inside] : std::vector<Case> {
             { "package.json", true },
             { "src/real/a.astro", true },
             { "src/missing/folders/a.astro", true },
             { "src/real/file-link", true },
             { "a\\b", true },
             { "", false },
             { "a//b", false },
             { "./a", false },
             { "a/../b", false },
             { "..", false },
             { "/etc/passwd", false },
             { "a/", false },
             { "c:x", false },
             { "src/linked/a.astro", false },
             { "src/alias/a.astro", false },
             { "src/linked/deeper/a.astro", false },
         }) {
        auto result = inside_site(root, rel);
        if (inside) {
            ASSERT_TRUE(result) << rel << ": " << result.error();
            // The answer is the plain join of root and path, with no link resolved.
            EXPECT_EQ(*result, root / rel) << rel;
        } else {
            EXPECT_EQ(result, std::unexpected(rel + " is not a path inside the site.")) << rel;
        }
    }
}

}
}
