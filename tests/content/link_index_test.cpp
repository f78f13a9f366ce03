/*
 * Pins down how a link's text finds a file of the vault. One table builds an index from a list of
 * paths and resolves a target either by path or by name; the helpers that split, decode and
 * classify link text are checked on their own. The last two tests run walk_vault_files on real
 * folders to fix which files it lists.
 */
#include "content/link_index.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace velk::content {
namespace {

// A typed empty optional, so that table rows and EXPECT_EQ have the same type on both sides.
std::optional<std::string> none() { return std::nullopt; }

TEST(LinkIndex, ResolvesPathsAndNamesInTheirOrder)
{
    struct Row {
        char const* name;
        std::vector<std::string> files;
        std::string target;
        bool by_name;
        std::optional<std::string> expected;
    };
    // Losing files are often listed first, so that input order cannot decide. For the name Guide,
    // guide.md (8 bytes) beats docs/guide.md (13); c/b.md and a/b.md tie at 6 bytes and byte order
    // picks a/b.md.
    std::vector<Row> const rows {
        { "fewer bytes wins a name", { "docs/guide.md", "guide.md" }, "Guide", true, "guide.md" },
        { "equal length by byte order", { "c/b.md", "a/b.md" }, "b", true, "a/b.md" },
        { "file name before stem", { "b.md.md", "x/b.md" }, "b.md", true, "x/b.md" },
        { "no name match", { "a.md" }, "zzz", true, none() },
        { "folder target prefers the file", { "docs/index.md", "docs.md" }, "docs/", false, "docs.md" },
        { "folder index when alone", { "docs/index.md" }, "docs/", false, "docs/index.md" },
        { "an extension is matched exactly", { "photo.png" }, "photo.PNG", false, "photo.png" },
        { "no extension tried after one", { "photo.PNG.md" }, "photo.PNG", false, none() },
        { "walked letter case comes back", { "notes/plan.mdx" }, "Notes/Plan", false, "notes/plan.mdx" },
        { "md before index.md before mdx", { "a.mdx", "a/index.md" }, "a", false, "a/index.md" },
        { "empty target", { "a.md" }, "/", false, none() },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const index = build_note_index(row.files);
        auto const found = row.by_name ? resolve_note_name(index, row.target) : resolve_note_path(index, row.target);
        EXPECT_EQ(found, row.expected);
    }
}

TEST(LinkIndex, TextHelpers)
{
    // The first .. uses up blog and the second would climb above the root, which gives no path at
    // all.
    EXPECT_EQ(resolve_rel_url("blog", "../../x.md"), none());
    EXPECT_EQ(resolve_rel_url("blog/2024", "./../a/./b.md"), "blog/a/b.md");
    EXPECT_EQ(resolve_rel_url("blog", "/a.md"), "a.md");
    EXPECT_EQ(resolve_rel_url("", "."), none());

    // Only one leading prefix is removed: the slash goes and the ./ behind it stays.
    EXPECT_EQ(normalize_rel_path("/./a.md"), "./a.md");
    EXPECT_EQ(normalize_rel_path(".\\docs\\a.md"), "docs/a.md");

    EXPECT_EQ(percent_decode("a%20b%2"), "a b%2");
    EXPECT_EQ(percent_decode("%zz+"), "%zz+");
    // A lone FF byte is not valid UTF-8, so it comes back as U+FFFD, which is EF BF BD.
    EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");

    for (auto const* external : { "#intro", "//cdn.example/x.png", "mailto:a@b.c", "C:/notes/a.md", "", "https://x.y/a.md" })
        EXPECT_TRUE(is_external_target(external)) << external;
    // The colon stands after a slash and a #, so it does not mark a scheme as the one in mailto:
    // does.
    EXPECT_FALSE(is_external_target("notes/a.md#part:2"));

    EXPECT_TRUE(is_image_path(" pics/a%20b.PNG#x "));
    EXPECT_TRUE(is_image_path(".png"));
    EXPECT_FALSE(is_image_path("notes/a.md"));
    EXPECT_FALSE(is_image_path("pics/png"));
}

TEST(LinkIndex, WalkSkipsHiddenAndBuildFoldersExactly)
{
    test::TempFolder temp;
    for (auto const* file : { "a.md", ".notes.md", ".obsidian/x.md", "dist/x.md", "sub/dist/y.md", "Dist/z.md", "img/p.png" })
        test::write_text(temp / file, "x");
    std::vector<std::string> paths;
    for (auto const& file : walk_vault_files(temp.path()))
        paths.push_back(file.rel_path);
    // Directory order is not specified, so the paths are sorted; upper-case D comes before
    // lower-case a in byte order.
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string> { "Dist/z.md", "a.md", "img/p.png" }));
}

TEST(LinkIndex, WalkStopsAtLinkLoops)
{
    test::TempFolder temp;
    test::write_text(temp / "a/b.md", "x");
    // Following the loop would also list a/loop/b.md, a/loop/loop/b.md and so on.
    std::filesystem::create_directory_symlink(temp / "a", temp / "a/loop");
    auto const files = walk_vault_files(temp.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rel_path, "a/b.md");
}

}
}
