/*
 * Checks which folder is chosen as the content root for a given start folder. A folder without an
 * Astro configuration is its own root. In a project root, the base folders named by the content
 * loaders are tried first, then src/content or src/pages depending on what they hold, then other
 * usual folders and at last the project root itself. Each test builds a folder tree on disk and
 * compares the absolute path that comes back.
 */
#include "astro/content_root.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class ContentRoot : public ::testing::Test {
protected:
    // The configuration file is what makes the temporary folder a project root, so that the choice
    // between its subfolders is made at all.
    void SetUp() override { write_text(root / "astro.config.mjs", "export default {}"); }
    // Turns a failure into a text that equals no expected path, so a failed call shows up as an
    // ordinary mismatch.
    std::string resolved() { return resolve_content_root(root.path()).value_or("error"); }
    std::string at(std::string_view rel) { return (root / rel).string(); }

    velk::test::TempFolder root;
};

}

TEST_F(ContentRoot, AFolderThatIsNoProjectRootIsItsOwnRoot)
{
    fs::create_directories(root / "src/content");
    EXPECT_EQ(resolve_content_root(root / "src/content"), at("src/content"));
    fs::create_directory_symlink(root / "src/content", root / "link");
    // A link is resolved to the folder it points at, so both ways in give the same root.
    EXPECT_EQ(resolve_content_root(root / "link"), at("src/content"));
    EXPECT_EQ(resolve_content_root(root / "gone").error(), "No such file or directory (os error 2)");
}

TEST_F(ContentRoot, PrefersSrcContentEvenWithoutNotes)
{
    fs::create_directories(root / "src/content");
    EXPECT_EQ(resolved(), at("src/content"));
}

TEST_F(ContentRoot, PagesWhenContentHoldsOnlyData)
{
    // A JSON file is no note, so src/content does not hold any while src/pages does.
    write_text(root / "src/content/authors/a.json", "{}");
    write_text(root / "src/pages/about.md", "# About");
    EXPECT_EQ(resolved(), at("src/pages"));
    // With loader bases the page rule does not apply.
    write_text(root / "src/content.config.ts", "glob({ base: './src/content/authors' })");
    // The parent of the single base src/content/authors is src/content.
    EXPECT_EQ(resolved(), at("src/content"));
}

TEST_F(ContentRoot, CommonParentOfLoaderBases)
{
    fs::create_directories(root / "src/content");
    write_text(root / "src/data/blog/first.md", "");
    // The second base uses backslashes and a trailing slash. Both are evened out before comparing,
    // so src/data/blog and src/data/docs share the parent src/data, which wins over the existing
    // src/content.
    write_text(root / "src/content.config.ts",
        "const blog = defineCollection({ loader: glob({ base: './src/data/blog' }) })\n"
        "const docs = defineCollection({ loader: glob({ base: \"src\\data\\docs/\" }) })\n");
    EXPECT_EQ(resolved(), at("src/data"));

    // A single base with no parent folder falls through to the fallbacks.
    write_text(root / "src/content.config.ts", "glob({ base: 'blog' })");
    EXPECT_EQ(resolved(), at("src/content"));
}

TEST_F(ContentRoot, BasesThatLeaveOrTemplateAbandonTheLoaderRule)
{
    fs::create_directories(root / "src/content");
    write_text(root / "src/data/posts/a.md", "");
    // One unusable base is enough to drop the rule for all: './src/data/x' has the existing parent
    // src/data, but that is not taken.
    for (auto const* config : { "glob({ base: '../shared/posts' }); glob({ base: './src/data/x' })",
             "glob({ base: `src/content/${x}` }); glob({ base: './src/data/x' })" }) {
        write_text(root / "src/content.config.ts", config);
        EXPECT_EQ(resolved(), at("src/content")) << config;
    }
    // The fixed part before `${` is kept for src/content but not for other/, and './a/' and 'a'
    // are the same folder, listed once.
    EXPECT_EQ(loader_bases("base: `src/content/${x}`, base: `other/${y}`, base: './a/', base: 'a'"),
        (std::vector<std::string> { "src/content", "a" }));
}

TEST_F(ContentRoot, FallbacksThenTheRoot)
{
    write_text(root / "src/data/notes/n.mdx", "");
    EXPECT_EQ(resolved(), at("src/data"));
    fs::remove_all(root / "src/data");
    write_text(root / "src/pages/blog/post.md", "");
    EXPECT_EQ(resolved(), at("src/pages/blog"));
    fs::remove_all(root / "src/pages");
    // This base has no parent folder to offer and no fallback folder is left, so the project root
    // remains.
    write_text(root / "src/content.config.ts", "glob({ base: './elsewhere' })");
    EXPECT_EQ(resolved(), root.path().string());
    fs::remove(root / "src/content.config.ts");
    EXPECT_EQ(resolved(), root.path().string());
}

TEST(HasNotes, SkipsHiddenUnderscoreAndBuildFolders)
{
    velk::test::TempFolder folder;
    for (auto const* rel : { "_drafts/a.md", ".obsidian/b.md", "node_modules/c.md", "dist/d.md", "_index.md", "x.txt" })
        write_text(folder / rel, "");
    EXPECT_FALSE(has_notes(folder.path(), 4));
    // The note lies four folders down, so a depth of 3 stops short of it and a depth of 4 reaches
    // it.
    write_text(folder / "a/b/c/d/deep.md", "");
    EXPECT_FALSE(has_notes(folder.path(), 3));
    EXPECT_TRUE(has_notes(folder.path(), 4));
    write_text(folder / "README.MD", "");
    // Depth 0 still looks at the files of the start folder itself, and the extension matches in
    // upper case too.
    EXPECT_TRUE(has_notes(folder.path(), 0));
    // A missing folder counts as one without notes and is not an error.
    EXPECT_FALSE(has_notes(folder / "missing", 4));
}
