/*
 * Covers reading tags from note frontmatter, counting them across a vault, and renaming or
 * removing one. Notes are written into the fixture's vault, the call runs over the whole folder,
 * and the tests compare the counts or the exact bytes left behind. Counting and renaming both
 * treat spellings that differ in case or in leading # as the same tag.
 */
#include "content/tags.hpp"
#include "vault/vault_support.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {
namespace {

using Tags = test::OpenVault;

TEST_F(Tags, CountsFrontmatterListsAndStrings)
{
    test::write_text(vault / "a.md", "---\ntags: [\"#Travel\", travel, 2024]\n---\nBody #ignored\n");
    test::write_text(vault / "b.md", "---\ntags: travel, ideas\n---\n");
    test::write_text(vault / "c.md", "---\ntags: true\n---\n");
    test::write_text(vault / "d.md", "---\ntags: 7\n---\n");
    test::write_text(vault / "e.md", "---\ntags:\n  - Music\n  - \"##music\"\n  - null\n---\n");
    test::write_text(vault / "f.md", "---\ntags: [Music]\n---\n");
    auto tags = list_tags(vault);
    ASSERT_TRUE(tags) << tags.error();
    std::vector<std::pair<std::string, std::uint32_t>> found;
    for (auto const& tag : *tags)
        found.emplace_back(tag.tag, tag.count);
    // Occurrences are counted, not notes: a.md gives travel two and b.md one, making 3. The most
    // frequent spelling is shown, so "travel" (2) beats "Travel" (1). The number 7 is a tag, while
    // true and null are not. Equal counts are ordered by name.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::uint32_t>> {
                         { "Music", 3 }, { "travel", 3 }, { "2024", 1 }, { "7", 1 }, { "ideas", 1 } }));
    EXPECT_EQ(nlohmann::json(tags->front()).dump(), R"({"count":3,"tag":"Music"})");
}

TEST(FrontmatterTags, WrittenFormsAndTies)
{
    // Spaces and # are stripped from the ends, so " # a " gives "a". Empty text, booleans and
    // nested lists are passed over without spoiling the rest.
    EXPECT_EQ(frontmatter_tags(nlohmann::json::parse(R"({"tags": [" # a ", "", 1.5, false, ["x"]]})")),
        (std::vector<std::string> { "a", "1.5" }));
    EXPECT_TRUE(frontmatter_tags(nlohmann::json::parse(R"({"tags": null})")).empty());
    EXPECT_TRUE(frontmatter_tags(nlohmann::json::parse(R"({"Tags": "x"})")).empty());
}

TEST_F(Tags, TieBetweenWrittenFormsTakesTheSmallest)
{
    test::write_text(vault / "a.md", "---\ntags: [travel]\n---\n");
    test::write_text(vault / "b.md", "---\ntags: [Travel]\n---\n");
    auto tags = list_tags(vault);
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 1u);
    // Each spelling occurs once. Capital T sorts before small t, so the result does not depend on
    // the order in which the notes are read.
    EXPECT_EQ(tags->front().tag, "Travel");
}

TEST_F(Tags, RenamesOnlyTheTagsLine)
{
    struct Row {
        char const* name;
        std::string before;
        std::string from;
        std::string to;
        std::string after; // same as before: unchanged
    };
    // Renaming into a tag already present drops the renamed item and keeps the existing spelling,
    // as when "a" becomes "B" beside "b". "Travel" to "travel" matches both items and leaves one.
    // An empty new name removes the tag, and the whole key goes with the last one. Forms outside
    // the handled ones, such as a nested value, an indented key or frontmatter without a closing
    // line, stay byte for byte as they were.
    std::vector<Row> const rows {
        { "inline rename", "---\ntags: [a, b, c]\n---\nb\n", "b", "x", "---\ntags: [a, x, c]\n---\nb\n" },
        { "inline removal", "---\ntags: [a, b, c]\n---\n", "b", "", "---\ntags: [a, c]\n---\n" },
        { "into an existing tag", "---\ntags: [a, b, c]\n---\n", "a", "b", "---\ntags: [ b, c]\n---\n" },
        { "last tag removed", "---\ntitle: T\ntags: [\"#old\"]\n---\n", "old", "", "---\ntitle: T\n---\n" },
        { "quoted where YAML needs it", "---\ntags: [a]\n---\n", "a", "x: y", "---\ntags: [\"x: y\"]\n---\n" },
        { "comma list", "---\ntags:  a, Old ,c  \n---\n", "old", "new", "---\ntags:  a, new ,c\n---\n" },
        { "block list keeps indentation and CRLF", "---\r\ntags:\r\n  - a\r\n  - b\r\n---\r\n", "a", "c",
            "---\r\ntags:\r\n  - c\r\n  - b\r\n---\r\n" },
        { "block list emptied", "---\ntags:\n- a\n- '#A'\n---\n", "a", "", "---\n---\n" },
        { "block list folding", "---\ntags:\n - a\n - b\n---\n", "a", "B", "---\ntags:\n - b\n---\n" },
        { "nested value left alone", "---\ntags:\n  - a\n  nested: 1\n---\n", "a", "b", "---\ntags:\n  - a\n  nested: 1\n---\n" },
        { "case-only rename", "---\ntags: [Travel, travel, x]\n---\n", "Travel", "travel", "---\ntags: [travel, x]\n---\n" },
        { "capital key", "---\nTags: [a]\n---\n", "a", "b", "---\nTags: [a]\n---\n" },
        { "space before colon", "---\ntags : [a]\n---\n", "a", "b", "---\ntags : [a]\n---\n" },
        { "indented key", "---\n  tags: [a]\n---\n", "a", "b", "---\n  tags: [a]\n---\n" },
        { "no closing line", "---\ntags: [a]\n", "a", "b", "---\ntags: [a]\n" },
        { "byte-order mark kept", "\xEF\xBB\xBF---\ntags: [a]\n...\n#a\n", "#a", "b", "\xEF\xBB\xBF---\ntags: [b]\n...\n#a\n" },
        { "body hashtag untouched", "---\ntitle: x\n---\ntags: [a] #a\n", "a", "b", "---\ntitle: x\n---\ntags: [a] #a\n" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row overwrites the same note, so the vault holds one file and the changed list has
        // one entry or none.
        test::write_text(vault / "note.md", row.before);
        auto result = rename_tag(vault, row.from, row.to);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(test::read_text(vault / "note.md"), row.after);
        EXPECT_EQ(result->changed.size(), row.before == row.after ? 0u : 1u);
    }
}

TEST_F(Tags, RenameRefusalsAndUnreadableNotes)
{
    test::write_text(vault / "bad.md", "---\ntags: [caf\xE9]\n---\n");
    // Nothing is left of these once # and spaces are stripped; an empty old name is refused, while
    // an empty new one means removal.
    for (auto const* from : { "##", "   ", " # " })
        EXPECT_EQ(rename_tag(vault, from, "x").error(), "empty tag");
    auto result = rename_tag(vault, "a", "b");
    ASSERT_TRUE(result);
    // A note that is not UTF-8 is reported by its full path, and the rename as a whole still
    // succeeds.
    EXPECT_EQ(result->skipped, std::vector<std::string> { (vault / "bad.md").string() });
    test::TempFolder other;
    EXPECT_EQ(rename_tag(other.path(), "a", "b").error(), "That location is outside the open project.");
}

}
}
