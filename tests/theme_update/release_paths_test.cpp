/*
 * Checks four path rules: matching against folder patterns, a fixed list of excluded folders, the
 * shared top folder of an archive and the path of a folder below the site. The first three work on
 * text alone; the last needs real folders, because it follows links and refuses missing paths.
 */
#include "support/temp_folder.hpp"
#include "theme_update/release_paths.hpp"

#include <gtest/gtest.h>

using namespace velk::theme_update;

TEST(IsUnder, MatchesFoldersAndNamePrefixes)
{
    std::vector<std::string> const user = { "src/content", ".env*", "public/favicon*" };
    struct Row {
        char const* path;
        std::vector<std::string> patterns;
        bool expected;
    };
    Row const rows[] = {
        { "src/content/blog/post.md", user, true },
        { "src/content", user, true },
        { ".env.production", user, true },
        { ".env", user, true },
        { "public/favicon.png", user, true },
        { "src/contents.md", user, false },
        { "public/img/favicon.png", user, false },
        { "site/.env", user, false },
        { "src/content/x.md", { "src/content/**" }, true },
        { "src/content/x.md", { " src/content/ " }, true },
        { "src/content/x.md", { "src/content/**/**" }, true },
        { "anything", { "   " }, false },
        { "anything", { "/" }, false },
        { "anything", { "*" }, true },
        { "a/b", { "*" }, false },
        { "a/b", { "a/*" }, true },
        { "a", {}, false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(is_under(row.path, row.patterns), row.expected);
    }
}

TEST(NeverTouched, TestsTheFirstPartOrAnyPartAfterItsList)
{
    struct Row {
        char const* path;
        bool expected;
    };
    // dist and node_modules count just as the first part, while .velk also counts deeper down.
    // Names match whole and with case, so Dist and .velkx are not caught.
    Row const rows[] = {
        { "node_modules/x/index.js", true },
        { "dist/index.html", true },
        { "dist", true },
        { "_worktrees/a", true },
        { ".claude/x", true },
        { "docs/.obsidian/app.json", true },
        { ".velk/types.json", true },
        { "a/b/.velk", true },
        { "src/dist/x.js", false },
        { "Dist/index.html", false },
        { "src/.velkx/a", false },
        { "src/node_modules/a", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(in_never_touched_dir(row.path), row.expected);
    }
}

TEST(ArchiveTopFolder, NeedsOneSharedFirstPart)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(archive_top_folder(Names { "fancy-1a2b3c/", "fancy-1a2b3c/package.json", "fancy-1a2b3c/src/pages/index.astro" }),
        "fancy-1a2b3c/");
    EXPECT_EQ(archive_top_folder(Names { "fancy/package.json", "README.md" }), "");
    EXPECT_EQ(archive_top_folder(Names { "a/x", "b/x" }), "");
    EXPECT_EQ(archive_top_folder(Names { "a/", "b/" }), "");
    EXPECT_EQ(archive_top_folder(Names {}), "");
    // A leading slash makes the first part empty, yet it is shared, so the slash alone is
    // returned.
    EXPECT_EQ(archive_top_folder(Names { "/x", "/y" }), "/");
}

TEST(SiteRelative, GivesPathsBelowTheRootOnly)
{
    velk::test::TempFolder temp;
    // On POSIX a backslash is an ordinary character in a name; it must come back unchanged, not as
    // a separator.
    std::filesystem::create_directories(temp / "site/src/con\\tent");
    std::filesystem::create_directories(temp / "other");
    std::filesystem::create_symlink(temp / "site/src", temp / "link");
    auto const root = temp / "site";
    EXPECT_EQ(site_relative(std::nullopt, root), std::nullopt);
    EXPECT_EQ(site_relative(temp / "site/src/con\\tent", root), "src/con\\tent");
    EXPECT_EQ(site_relative(temp / "link", root), "src");
    EXPECT_EQ(site_relative(temp / "site/src/..", root), std::nullopt);
    EXPECT_EQ(site_relative(temp / "other", root), std::nullopt);
    EXPECT_EQ(site_relative(temp / "site/missing", root), std::nullopt);
    EXPECT_EQ(site_relative(temp / "sitex", root), std::nullopt);
}
