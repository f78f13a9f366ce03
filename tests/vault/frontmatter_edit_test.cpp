/*
 * Takes a frontmatter edit from plain text to disk: the edit of a whole note held in a string, the
 * match of a key's line, the inline spelling of a JSON value, and the command that applies an edit
 * to a file in a vault. The string tests compare complete outputs, so a change to any unrelated
 * byte fails them. The last two tests write real files and also check when the note on disk must
 * stay as it is.
 */
#include "vault/frontmatter_edit.hpp"
#include "vault/note_commands.hpp"
#include "vault/yaml_inline.hpp"
#include "vault_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// Both texts are whole notes, fences and body included, so equality also proves that the lines
// around the key survived byte for byte.
struct EditRow {
    char const* name;
    std::string before;
    std::string key;
    json value;
    std::string after;
};

// Folds success and failure into one string, so a failed edit shows up as a readable mismatch.
// Dereferencing an expected that holds an error would be undefined behaviour.
std::string outcome(std::expected<std::string, std::string> const& result)
{
    return result ? *result : "error: " + result.error();
}

}

TEST(SetFrontmatterValue, EditsOnlyTheKeysLines)
{
    // A key owns its line and the value lines below it, whether indented or flush `-` items; all
    // of them collapse into one inline line. A blank line belongs to the value only if more of the
    // value follows: the one between `one` and `two` goes, the one before `b: 2` stays. With
    // duplicates the first place is kept, so `tags` stays above `title` and the later list
    // disappears.
    std::vector<EditRow> const rows {
        { "one line changed", "---\ntitle: A\ndraft: false\ntags: [x]\n---\nbody\n", "draft", true,
            "---\ntitle: A\ndraft: true\ntags: [x]\n---\nbody\n" },
        { "missing key goes before the closer", "---\ntitle: A\n---\nbody\n", "draft", true,
            "---\ntitle: A\ndraft: true\n---\nbody\n" },
        { "missing key before a dot closer", "---\ntitle: A\n...\n", "n", 2, "---\ntitle: A\nn: 2\n...\n" },
        { "indented list becomes inline", "---\ntags:\n  - a\n  - b\ntitle: T\n---\n", "tags", json { "a", "b" },
            "---\ntags: [a, b]\ntitle: T\n---\n" },
        { "flush list becomes inline", "---\ntags:\n- a\n-\n- b\ntitle: T\n---\n", "tags", json { "c" },
            "---\ntags: [c]\ntitle: T\n---\n" },
        { "nested mapping replaced", "---\nbanner:\n  src: a.png\n  alt: A\nnext: 1\n---\n", "banner", "b.png",
            "---\nbanner: b.png\nnext: 1\n---\n" },
        { "block scalar with a blank line", "---\nbody: |\n  one\n\n  two\nnext: 1\n---\n", "body", "x",
            "---\nbody: x\nnext: 1\n---\n" },
        { "blank line before the next key stays", "---\na: 1\n\nb: 2\n---\n", "a", 3, "---\na: 3\n\nb: 2\n---\n" },
        { "duplicates removed", "---\ntags: [a]\ntitle: T\ntags:\n  - b\nend: 1\n---\n", "tags", json::array(),
            "---\ntags: []\ntitle: T\nend: 1\n---\n" },
        { "comments and other lines kept", "---\n# note\ntitle:   A   # c\nx: 1\n---\n", "x", "two words",
            "---\n# note\ntitle:   A   # c\nx: two words\n---\n" },
        { "similar keys untouched", "---\ntitles: 1\n  title: 2\ntitle:x\n---\n", "title", "T",
            "---\ntitles: 1\n  title: 2\ntitle:x\ntitle: T\n---\n" },
        { "key is case-sensitive", "---\nTitle: A\n---\n", "title", "B", "---\nTitle: A\ntitle: B\n---\n" },
        { "crlf line ends", "---\r\ntitle: A\r\n---\r\nbody\r\n", "draft", false, "---\r\ntitle: A\r\ndraft: false\r\n---\r\nbody\r\n" },
        { "byte-order mark kept", "\xEF\xBB\xBF---\ntitle: A\n---\n", "title", "B", "\xEF\xBB\xBF---\ntitle: B\n---\n" },
        { "no block: one added at the top", "# Hello\n", "title", "Hello", "---\ntitle: Hello\n---\n# Hello\n" },
        { "empty note", "", "title", "T", "---\ntitle: T\n---\n" },
        { "mark without block", "\xEF\xBB\xBFtext", "a", 1, "\xEF\xBB\xBF---\na: 1\n---\ntext" },
        { "closer without line feed", "---\na: 1\n---", "a", 2, "---\na: 2\n---" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome(set_frontmatter_value(row.before, row.key, row.value)), row.after);
    }
    // A note without any block gets a new one, but an opener that is never closed is an error,
    // because nothing tells where the block ends and the body begins.
    EXPECT_EQ(outcome(set_frontmatter_value("---\ntitle: A\nbody\n", "title", "B")), "error: unterminated frontmatter block");
}

TEST(IsKeyLine, NeedsTheKeyAtTheFirstColumnAndAColon)
{
    EXPECT_TRUE(is_key_line("title:\n", "title"));
    EXPECT_TRUE(is_key_line("title: A\r\n", "title"));
    EXPECT_TRUE(is_key_line("title:\tA", "title"));
    // YAML wants white space or a line end after the colon. `title:A` is a single plain scalar, so
    // taking it for the key would overwrite unrelated text.
    EXPECT_FALSE(is_key_line("title:A\n", "title"));
    EXPECT_FALSE(is_key_line("titles: A\n", "title"));
    // An indented line belongs to a nested mapping or to the value above it, not to the top level.
    EXPECT_FALSE(is_key_line(" title: A\n", "title"));
    EXPECT_FALSE(is_key_line("Title: A\n", "title"));
}

TEST(YamlInlineValue, QuotesWhatWouldNotReadBack)
{
    // A string stays bare only where a reader would get the same string back: the number 2024 is
    // plain, the text "2024" is quoted. "Yes" is quoted too, since YAML 1.1 readers take it for a
    // boolean. 2.0 keeps its fraction so that it remains a float. Object keys come out sorted, `a`
    // before `b`, because nlohmann's default object is an ordered map.
    std::vector<std::pair<json, std::string>> const rows {
        { nullptr, "null" },
        { true, "true" },
        { 2024, "2024" },
        { 1.5, "1.5" },
        { 2.0, "2.0" },
        { json::array(), "[]" },
        { json { "a", json { 1, json::array() } }, "[a, [1, []]]" },
        { json { { "b", 1 }, { "a", "x y" } }, R"({"a":"x y","b":1})" },
        { "", R"("")" },
        { "Yes", R"("Yes")" },
        { "NULL", R"("NULL")" },
        { "~", R"("~")" },
        { "2024", R"("2024")" },
        { "Hello world", "Hello world" },
        { "Q&A", "Q&A" },
        { "naïve", "naïve" },
        { "_private", "_private" },
        { "don't (really)/maybe?", "don't (really)/maybe?" },
        { "a: b", R"("a: b")" },
        { "a #b", R"("a #b")" },
        { "trailing ", R"("trailing ")" },
        { "tab\there", R"("tab\there")" },
        { "bell\x07", R"("bell\u0007")" },
        { "quote \"x\" \\", R"("quote \"x\" \\")" },
        { "-dash", R"("-dash")" },
        { "Ünïcödé ✓", R"("Ünïcödé ✓")" },
    };
    for (auto const& [value, expected] : rows) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(yaml_inline_value(value), expected);
    }
}

namespace {

class FrontmatterCommand : public velk::test::OpenVault { };

}

TEST_F(FrontmatterCommand, WritesTheNoteAndRefusesBadInput)
{
    auto const note = vault / "post.md";
    write_text(note, "---\ntitle: A\n---\nbody\n");
    ASSERT_TRUE(update_frontmatter_value(vault, note, "tags", json { "a", "b" }));
    EXPECT_EQ(read_text(note), "---\ntitle: A\ntags: [a, b]\n---\nbody\n");

    write_text(vault / "data.json", "{}");
    write_text(vault / "open.md", "---\ntitle: A\n");
    write_text(temp / "outside.md", "---\n---\n");
    // The folder's name ends like a note's, so the extension alone cannot be the reason for its
    // refusal.
    fs::create_directories(vault / "folder.md");
    struct Row {
        char const* name;
        fs::path vault;
        fs::path path;
        std::string key;
        std::string error;
    };
    // The `vault outside the project` row passes the parent folder as the vault. Its note does lie
    // inside that vault, so only the check against the open project can refuse it. A key of blanks
    // counts as empty, and a line break in a key would spill into a second line of the block.
    std::vector<Row> const rows {
        { "not a note", vault, vault / "data.json", "a", "not a markdown file" },
        { "a folder", vault, vault / "folder.md", "a", "not a markdown file" },
        { "blank key", vault, note, " \t", "empty key" },
        { "key with a line break", vault, note, "a\nb", "invalid key" },
        { "outside the vault", vault, temp / "outside.md", "a", "path escapes vault" },
        { "vault outside the project", temp.path(), temp / "outside.md", "a", "That location is outside the open project." },
        { "unterminated", vault, vault / "open.md", "a", "unterminated frontmatter block" },
        { "missing", vault, vault / "gone.md", "a", "No such file or directory (os error 2)" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const result = update_frontmatter_value(row.vault, row.path, row.key, 1);
        // Has to be fatal: calling error() on a result that holds a value is undefined.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), row.error);
    }
    EXPECT_EQ(read_text(vault / "open.md"), "---\ntitle: A\n");
    EXPECT_EQ(read_text(temp / "outside.md"), "---\n---\n");
}

TEST_F(FrontmatterCommand, LeavesAnUnchangedNoteUntouched)
{
    auto const note = vault / "post.md";
    write_text(note, "---\ndraft: true\n---\n");
    struct stat before {};
    ::stat(note.c_str(), &before);
    ASSERT_TRUE(update_frontmatter_value(vault, note, "draft", true));
    struct stat after {};
    ::stat(note.c_str(), &after);
    // Replacing the file would change its inode and writing in place would move its modification
    // time, so both are compared to catch either kind of write.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}
