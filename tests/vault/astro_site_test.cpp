/*
 * Runs the note scanner over a real installed npm package and compares the paths, folders and
 * frontmatter it reports with known values. The fixture first grants the package folder and lists
 * it as the open vault, and only then do the tests scan it or a folder inside it. Its scan helper
 * turns the result into a map keyed by relative path, so the tests do not depend on the order in
 * which notes are found.
 */
#include "vault/notes_index.hpp"
#include "vault_support.hpp"

#include <gtest/gtest.h>

using namespace velk::vault;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The astro-accelerator theme from the npm registry, pinned in tests/vault/fixtures/package.json.
class AstroAccelerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FAIL returns from SetUp at once, and GoogleTest then skips the test body, so a missing
        // fixture gives this one message instead of a row of failed lookups.
        if (!fs::exists(package / "package.json"))
            FAIL() << "The astro-accelerator fixture is not installed: run `npm ci --ignore-scripts` in " << fixtures;
        install_folder_grants();
        velk::grant_picked_folder(package.string());
        auto const listed = list_vault(package, false);
        ASSERT_TRUE(listed) << listed.error();
    }
    void TearDown() override { clear_scope(); }

    // A failed scan is reported here and gives an empty map; a later at() on it throws, which also
    // fails the test.
    std::map<std::string, NoteMeta> scan(fs::path const& folder)
    {
        auto const notes = scan_notes(folder);
        EXPECT_TRUE(notes) << notes.error();
        std::map<std::string, NoteMeta> by_path;
        if (notes)
            for (auto const& note : *notes)
                by_path.emplace(note.rel_path, note);
        return by_path;
    }

    velk::test::AppDataHome home;
    fs::path fixtures = fs::path(VELK_SOURCE_DIR) / "tests/vault/fixtures";
    // Built from fixtures, so it must stay declared after it: members are initialised in order of
    // declaration.
    fs::path package = fixtures / "node_modules/astro-accelerator";
};

}

TEST_F(AstroAccelerator, ScansItsPagesWithTheirFrontmatter)
{
    // Paths are relative to the scanned folder, not to the vault, hence the bare key "search.md".
    auto const pages = scan(package / "src/pages");
    ASSERT_EQ(pages.size(), 2u);
    // search.md ends with its closing line and no line feed.
    EXPECT_EQ(pages.at("search.md").frontmatter, json::parse(R"({
        "warning": "This file is overwritten by Astro Accelerator",
        "layout": "src/layouts/Search.astro", "title": "Search",
        "navSearch": false, "navSitemap": false, "navMenu": false,
        "pubDate": "2026-04-26", "keywords": "about,astro,accelerator",
        "description": "Astro Accelerator is an opinionated Astro site.", "robots": "noindex, follow",
        "bannerImage": {"src": "/img/surface-accessories.png", "alt": "Dummy image"}})"));
    auto const& missing = pages.at("404.md");
    EXPECT_EQ(missing.name, "404");
    EXPECT_EQ(missing.folder, "");
    EXPECT_EQ(missing.frontmatter.at("pubDate"), "2025-06-30");
    EXPECT_EQ(missing.frontmatter.at("listable"), false);
    EXPECT_EQ(missing.frontmatter.size(), 10u);
}

TEST_F(AstroAccelerator, ScansTheWholePackageWithItsSamplePages)
{
    auto const notes = scan(package);
    EXPECT_EQ(notes.size(), 7u);
    auto const& post = notes.at("sample/src/pages/articles/2022/09/sample-post-1.md");
    // The folder is the first part of the relative path, not the direct parent; a note at the top
    // has "".
    EXPECT_EQ(post.folder, "sample");
    EXPECT_EQ(post.name, "sample-post-1");
    EXPECT_EQ(post.frontmatter, json::parse(R"({
        "title": "Sample Post 1", "navMenu": false, "pubDate": "2022-09-01", "keywords": "sample,post",
        "description": "A sample post", "bannerImage": {"src": "/img/astro-lighthouse.png", "alt": "Dummy image"},
        "authors": ["test-author"], "categories": ["Example"], "tags": ["Sample"]})"));
    auto const& articles = notes.at("sample/src/pages/articles.md");
    EXPECT_EQ(articles.frontmatter.at("navOrder"), 100000);
    // The JSON library treats 100000 and 100000.0 as equal, so the type needs its own check.
    EXPECT_TRUE(articles.frontmatter.at("navOrder").is_number_integer());
    EXPECT_EQ(articles.frontmatter.at("paged"), true);
    EXPECT_EQ(notes.at("sample/src/pages/index.md").frontmatter.at("subtitle"),
        "A *super-lightweight*, accessible, SEO-friendly starter project for Astro");
    // A note that yields no frontmatter carries an empty object, not null.
    EXPECT_EQ(notes.at("README.md").frontmatter, json::object());
}
