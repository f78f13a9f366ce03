/*
 * Feeds hand-written porcelain v2 text to parse_porcelain_status and checks status_word and
 * is_outside_change with tables, without running git. Header records fill the branch and the
 * counts, and the other records become changes in the order they come. The optional prefixes name
 * the folders that count as inside; without them no change is marked outside.
 */
#include "site/git_status_parse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velk::site {
namespace {

using namespace std::string_literals;

TEST(PorcelainStatus, ReadsEveryKindOfRecord)
{
    // The s suffix keeps the NUL bytes that end each record; a plain literal would be cut at the
    // first one. A rename takes two such pieces, the new path and then the old one. The path comes
    // last in a record, so the space in "my file.md" belongs to it.
    auto const text = "# branch.oid 5e5f92bb\0# branch.head main\0# branch.upstream origin/main\0# branch.ab +2 -1\0"
                      "1 .M N... 100644 100644 100644 a1 a1 notes/my file.md\0"
                      "1 A. N... 000000 100644 100644 00 b2 new.md\0"
                      "1 D. N... 100644 000000 000000 c3 00 gone.md\0"
                      "2 R. N... 100644 100644 100644 d4 d4 R100 moved.md\0old.md\0"
                      "u UU N... 100644 100644 100644 100644 e5 e6 e7 both.md\0"
                      "? drafts/\0"
                      "! ignored.log\0"s;
    auto status = parse_porcelain_status(text, std::nullopt);
    EXPECT_EQ(status.branch, "main");
    EXPECT_EQ(status.ahead, 2);
    EXPECT_EQ(status.behind, 1);
    // The ignored file gives no change, the unmerged one counts as modified, and origPath is
    // present for the rename alone.
    EXPECT_EQ(nlohmann::json(status.changes), nlohmann::json::parse(R"([
        {"path": "notes/my file.md", "status": "modified", "outside": false},
        {"path": "new.md", "status": "added", "outside": false},
        {"path": "gone.md", "status": "deleted", "outside": false},
        {"path": "moved.md", "status": "renamed", "origPath": "old.md", "outside": false},
        {"path": "both.md", "status": "modified", "outside": false},
        {"path": "drafts/", "status": "untracked", "outside": false}])"));
}

TEST(PorcelainStatus, HeadersAndShortRecords)
{
    struct Row {
        std::string text;
        std::string branch;
        std::int64_t ahead;
        std::int64_t behind;
    };
    // A count that is not a number leaves its side at 0 without spoiling the other: "+x -3" gives
    // 0 and 3. When a side is repeated the last one wins, so "+1 +4 -2" gives 4 and 2.
    for (auto const& row : std::vector<Row> {
             { "# branch.head (detached)\0"s, "(detached)", 0, 0 },
             { "# branch.head main\0"s, "main", 0, 0 },
             { "# branch.ab +x -3\0"s, "", 0, 3 },
             { "# branch.ab +1 +4 -2\0"s, "", 4, 2 },
             { ""s, "", 0, 0 },
         }) {
        auto status = parse_porcelain_status(row.text, std::nullopt);
        EXPECT_EQ(status.branch, row.branch) << row.text;
        EXPECT_EQ(status.ahead, row.ahead) << row.text;
        EXPECT_EQ(status.behind, row.behind) << row.text;
    }
    // A rename at the very end without its old path, and records cut short, still give a change each.
    auto status = parse_porcelain_status("1 .M\0002 R. N... 100644 100644 100644 d4 d4 R100 moved.md\0"s, std::nullopt);
    // In the text above, \000 is the NUL and the 2 after it starts the next record, because an
    // octal escape takes at most three digits.
    ASSERT_EQ(status.changes.size(), 2u);
    EXPECT_EQ(status.changes[0].path, "");
    EXPECT_EQ(status.changes[0].status, "modified");
    EXPECT_EQ(status.changes[1].path, "moved.md");
    EXPECT_FALSE(status.changes[1].orig_path);
}

TEST(PorcelainStatus, StatusWords)
{
    // An A in either column wins over D, and D wins over M: "AD" is added, "MD" is deleted.
    // Whatever matches no other word, the empty code included, is modified.
    for (auto [xy, word] : std::vector<std::pair<std::string, std::string>> { { "A.", "added" }, { ".A", "added" },
             { "AD", "added" }, { ".D", "deleted" }, { "D.", "deleted" }, { "R.", "renamed" }, { "C.", "renamed" },
             { ".M", "modified" }, { "MD", "deleted" }, { "UU", "modified" }, { "", "modified" }, { "A", "added" } })
        EXPECT_EQ(status_word(xy), word) << xy;
}

TEST(OutsideChange, SiteAtTheTopOfTheRepository)
{
    InsidePrefixes prefixes { { "src/content/", "public/" } };
    struct Row {
        char const* path;
        bool outside;
    };
    // The slash at the end of a prefix keeps "src/contentious.md" out, yet "src/content" itself is
    // inside. Media files are inside wherever they lie, whatever the case of the extension, but
    // ".png" is a bare hidden name with no extension. A hidden folder is outside even below a
    // prefix.
    for (auto row : std::vector<Row> {
             { "src/content/blog/a.md", false },
             { "public/og.png", false },
             { "public/robots.txt", false },
             { "src/pages/index.astro", true },
             { "package.json", true },
             { "src/assets/Hero.JPG", false },
             { "video.webm", false },
             { ".png", true },
             { "src/content/.obsidian/app.json", true },
             { ".obsidian/workspace.json", true },
             { "src/components/new/", true },
             { "src/content", false },
             { "src/contentious.md", true },
         })
        EXPECT_EQ(is_outside_change(prefixes, row.path), row.outside) << row.path;
    EXPECT_FALSE(is_outside_change(std::nullopt, "package.json"));
    // An empty prefix covers the whole repository.
    EXPECT_FALSE(is_outside_change(InsidePrefixes { { "" } }, "package.json"));
}

TEST(OutsideChange, RenameIsOutsideWhenEitherSideIs)
{
    InsidePrefixes prefixes { { "site/src/content/", "site/public/" } };
    // The first rename comes from site/notes, so it is outside although its new path is inside.
    // The second moves between two inside folders. The third path lacks "site/" and so matches
    // neither prefix.
    auto status = parse_porcelain_status("2 R. N... 100644 100644 100644 d4 d4 R100 site/src/content/a.md\0site/notes/a.md\0"
                                         "2 R. N... 100644 100644 100644 d4 d4 R100 site/src/content/b.md\0site/public/b.md\0"
                                         "1 .M N... 100644 100644 100644 a1 a1 src/content/c.md\0"s,
        prefixes);
    ASSERT_EQ(status.changes.size(), 3u);
    EXPECT_TRUE(status.changes[0].outside);
    EXPECT_FALSE(status.changes[1].outside);
    EXPECT_TRUE(status.changes[2].outside);
}

}
}
