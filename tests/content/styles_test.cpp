/*
 * Checks the CSS snippets kept in a vault's .velk/snippets folder and the stylesheet listing of
 * the surrounding site project. The snippet tests create the folder, fill it and list it with a
 * map of enabled names, then try links that lead outside. The last test builds a small project
 * tree and checks which files are listed, in what order and how many.
 */
#include "content/styles.hpp"
#include "vault/vault_support.hpp"

#include <fmt/format.h>

namespace velk::content {
namespace {

using Styles = test::OpenVault;

TEST_F(Styles, SnippetsFolderAndList)
{
    auto listed = list_css_snippets(vault, {});
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_TRUE(listed->empty());
    // Listing must not create the folder; snippets_dir does that.
    EXPECT_FALSE(std::filesystem::exists(vault / ".velk"));

    auto folder = snippets_dir(vault);
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, (vault / ".velk/snippets").string());
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    EXPECT_TRUE(snippets_dir(vault)); // an existing folder is fine

    test::write_text(vault / ".velk/snippets/b.css", "b {}");
    test::write_text(vault / ".velk/snippets/A.css", "a {}");
    test::write_text(vault / ".velk/snippets/c.CSS", "c {}");
    test::write_text(vault / ".velk/snippets/bad.css", "\xFF");
    std::filesystem::create_directories(vault / ".velk/snippets/dir.css");
    // Three entries drop out: c.CSS, as the extension must be lower case, bad.css, which is not
    // UTF-8, and the folder dir.css.
    listed = list_css_snippets(vault, { { "b", true }, { "A", false } });
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].name, "A");
    EXPECT_FALSE((*listed)[0].enabled);
    EXPECT_EQ((*listed)[1].name, "b");
    EXPECT_TRUE((*listed)[1].enabled);
    EXPECT_EQ((*listed)[1].css, "b {}");
    EXPECT_EQ((*listed)[1].path, (vault / ".velk/snippets/b.css").string());
}

TEST_F(Styles, SnippetsNeverLeaveTheVault)
{
    test::TempFolder outside;
    test::write_text(outside / "secret.css", "secret");
    std::filesystem::create_directories(vault / ".velk/snippets");
    std::filesystem::create_symlink(outside / "secret.css", vault / ".velk/snippets/s.css");
    EXPECT_TRUE(list_css_snippets(vault, {})->empty());

    test::TempFolder other;
    auto const linked = other / "vault";
    std::filesystem::create_directories(linked);
    open(linked);
    // Here .velk itself is the link. The call must refuse before creating anything, or "snippets"
    // would appear in the outside folder.
    std::filesystem::create_directory_symlink(outside.path(), linked / ".velk");
    EXPECT_EQ(snippets_dir(linked).error(), "path escapes vault");
    EXPECT_FALSE(std::filesystem::exists(outside / "snippets"));
}

TEST_F(Styles, StylesheetsOfTheProject)
{
    test::TempFolder site;
    auto const root = site / "site";
    test::write_text(root / "astro.config.mjs", "export default {}");
    test::write_text(root / "src/styles/global.css", "");
    test::write_text(root / "src/styles/theme.SCSS", "");
    test::write_text(root / "src/styles/notes.txt", "");
    test::write_text(root / "src/content/x.css", "");
    test::write_text(root / "src/node_modules/y.css", "");
    test::write_text(root / "src/.cache/z.css", "");
    test::write_text(root / "src/a/b/c/d/e/f/six.css", "");
    test::write_text(root / "src/a/b/c/d/e/f/g/seven.css", "");
    open(root / "src/content");
    auto sheets = list_stylesheets(root / "src/content", root);
    ASSERT_TRUE(sheets) << sheets.error();
    auto const base = (root / "src").string();
    // Unlike snippets, .SCSS matches in any case. The content folder, node_modules and hidden
    // folders are skipped, and the search goes six folders below src, so seven.css is too deep.
    EXPECT_EQ(*sheets, (std::vector<std::string> { base + "/a/b/c/d/e/f/six.css", base + "/styles/global.css", base + "/styles/theme.SCSS" }));

    for (int i = 0; i < 50; ++i)
        test::write_text(root / "src/many" / fmt::format("{:02}.css", i), "");
    sheets = list_stylesheets(root / "src/content", root);
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->size(), 40u);
    // The list stops at 40 in sorted order: six.css, then 00 to 38 from "many", which makes 40 and
    // pushes the "styles" files out.
    EXPECT_EQ(sheets->back(), base + "/many/38.css");
}

}
}
