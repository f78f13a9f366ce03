#include "content/search_notes.hpp"
#include "vault/vault_support.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {
namespace {

using SearchNotes = test::OpenVault;

TEST_F(SearchNotes, RanksNameAndTitleHitsFirstThenScore)
{
    test::write_text(vault / "busy.md", "garden garden garden\nnothing\nthe Garden again\n");
    test::write_text(vault / "garden-notes.md", "no match in here\n");
    test::write_text(vault / "titled.md", "---\ntitle: Garden Basics\n---\nsome garden\n");
    test::write_text(vault / "body-title.md", "---\ndate: 2024\n---\ntitle: Garden\n");
    // The query is trimmed and matched without regard to case.
    auto hits = search_notes(vault, "  GARDEN ", 50);
    ASSERT_TRUE(hits) << hits.error();
    std::vector<std::tuple<std::string, std::uint32_t, bool>> found;
    for (auto const& hit : *hits)
        found.emplace_back(hit.rel_path, hit.line, hit.title_hit);
    // Flagged files first: titled (score 2) before garden-notes (score 1); then busy (score 4) before
    // body-title (score 1).
    EXPECT_EQ(found, (std::vector<std::tuple<std::string, std::uint32_t, bool>> { { "titled.md", 2, true }, { "titled.md", 4, false },
                         { "garden-notes.md", 0, true }, { "busy.md", 1, false }, { "busy.md", 3, false }, { "body-title.md", 4, false } }));
    EXPECT_EQ((*hits)[2].snippet, "garden-notes.md");
    EXPECT_EQ((*hits)[0].path, (vault / "titled.md").string());
    EXPECT_EQ(nlohmann::json((*hits)[0]).size(), 5u);
}

TEST_F(SearchNotes, HitsPerFileLimitAndSnippets)
{
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "match line\n";
    test::write_text(vault / "ten.md", ten);
    test::write_text(vault / "three.md", "match\nmatch\nmatch\n");
    auto hits = search_notes(vault, "match", 5);
    ASSERT_TRUE(hits);
    // One file gives at most three hits: ten.md fills places 0 to 2 in spite of its ten matches,
    // and three.md gets the two that the limit of 5 leaves.
    ASSERT_EQ(hits->size(), 5u);
    EXPECT_EQ((*hits)[0].rel_path, "ten.md");
    EXPECT_EQ((*hits)[3].rel_path, "three.md");
    EXPECT_TRUE(search_notes(vault, "match", 0)->empty());

    std::string long_line;
    // The letters cycle through the alphabet with q replaced by r, so qzqzq can occur only where
    // it is put in below.
    for (int i = 0; i < 400; ++i)
        long_line += static_cast<char>('a' + i % 26 == 'q' ? 'r' : 'a' + i % 26);
    // "é" is two bytes but one character: windows count characters.
    auto late = long_line;
    late.replace(300, 5, "qzqzq");
    auto early = long_line;
    early.replace(10, 5, "qzqzq");
    // The two-byte é takes the place of one letter, so the match is still at character 300 but at
    // byte 301.
    test::write_text(vault / "late.md", "\xC3\xA9" + late.substr(1) + "\n");
    test::write_text(vault / "early.md", early + "\n");
    hits = search_notes(vault, "qzqzq", 10);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 2u);
    for (auto const& hit : *hits) {
        SCOPED_TRACE(hit.rel_path);
        auto const& line = hit.rel_path == "late.md" ? "\xC3\xA9" + late.substr(1) : early;
        // A snippet is 160 characters long and starts 80 before the match. For late.md that is 300
        // - 80 = 220, one more in bytes because of the é; for early.md, 10 - 80 stops at 0.
        auto const bytes_from = hit.rel_path == "late.md" ? 220 + 1 : 0;
        EXPECT_EQ(hit.snippet, line.substr(static_cast<std::size_t>(bytes_from), 160));
    }
}

TEST_F(SearchNotes, CaseFoldingAndWhatIsNeverSearched)
{
    test::write_text(vault / "grüße.md", "GRÜSSE aus Köln\n");
    test::write_text(vault / "node_modules/x.md", "köln\n");
    test::write_text(vault / ".hidden/x.md", "köln\n");
    test::write_text(vault / "x.txt", "köln\n");
    auto hits = search_notes(vault, "KÖLN", 10);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ(hits->front().rel_path, "grüße.md");
    EXPECT_EQ(search_notes(vault, "grüße", 10)->front().line, 0u);

    // One character is no search, even with no project open.
    vault::clear_scope();
    EXPECT_TRUE(search_notes("/nowhere", " k ", 10)->empty());
    // Two characters are enough for a real search, so this one gets as far as the project check
    // and fails there.
    EXPECT_EQ(search_notes(vault, "kö", 10).error(), "Open a project first.");
}

TEST_F(SearchNotes, ReadsOnlyTheFirstMebibyte)
{
    test::write_text(vault / "big.md", std::string(1'048'576 - 8, 'x') + "\nneedle\nneedle\n");
    auto hits = search_notes(vault, "needle", 10);
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ(hits->front().line, 2u);
}

}
}

namespace velk::content {
namespace {

TEST_F(SearchNotes, ReadsLinesAndPositionsTheSameWhateverTheirCharacters)
{
    std::string japanese;
    for (int i = 0; i < 300; ++i)
        japanese += "語";
    // 300 + 6 + 94 = 400 characters, with the match at character 300. The window starts at 220 and
    // holds 80 Japanese characters of 3 bytes each, Needle and 74 x, which makes 160.
    auto const long_line = japanese + "Needle" + std::string(94, 'x');
    struct Row {
        char const* name;
        std::string text;
        char const* query;
        std::vector<std::tuple<std::uint32_t, std::string, bool>> hits;
    };
    // Snippets keep the original characters, without the carriage return, even where folding made
    // the match. The Kelvin sign's literal is split before elvin because the e would otherwise be
    // read as part of the hex escape.
    std::vector<Row> const rows {
        { "the two fences are never hits, the lines between them are frontmatter, a later fence is text",
            "---\ntitle: a--b\n---\nx--y\n---\n", "--", { { 2, "title: a--b", true }, { 4, "x--y", false }, { 5, "---", false } } },
        { "line ends and a mark", "\xEF\xBB\xBFone\r\nfind me\r\nthree find\r\n", "FIND", { { 2, "find me", false }, { 3, "three find", false } } },
        { "a window counted in characters, not bytes", long_line + "\n", "needle",
            { { 1, long_line.substr(220 * 3, 80 * 3) + "Needle" + std::string(74, 'x'), false } } },
        { "the Kelvin sign folds onto k", "\xE2\x84\xAA" "elvin\nkelvin\nnone\n", "kelvin", { { 1, "\xE2\x84\xAA" "elvin", false }, { 2, "kelvin", false } } },
        { "a query of several lines never matches", "two\nlines\n", "two\nlines", {} },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        test::write_text(vault / "note.md", row.text);
        auto hits = search_notes(vault, row.query, 10);
        ASSERT_TRUE(hits) << hits.error();
        std::vector<std::tuple<std::uint32_t, std::string, bool>> found;
        for (auto const& hit : *hits)
            found.emplace_back(hit.line, hit.snippet, hit.title_hit);
        EXPECT_EQ(found, row.hits);
    }
}

}
}
