/*
 * Checks how text is brought into the editor's form and how a change, given as start, end and
 * replacement, is applied to a UTF-8 string. Offsets are not byte positions, so the cases centre
 * on characters that take several bytes, and a change that does not fit gives no result.
 */
#include "text/editor_text.hpp"

#include <gtest/gtest.h>

using velk::text::apply_text_change;
using velk::text::editor_text;
using velk::text::TextChange;

TEST(EditorText, DropsTheByteOrderMarkAndMakesEveryLineBreakALineFeed)
{
    EXPECT_EQ(editor_text("\xEF\xBB\xBF" "a\r\nb\rc\n\r\nd\r"), "a\nb\nc\n\nd\n");
    EXPECT_EQ(editor_text("plain\n"), "plain\n");
    // The mark is dropped only at the very start; elsewhere its bytes are ordinary text.
    EXPECT_EQ(editor_text("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

// Offsets count UTF-16 units, as the editor's do: a character beyond U+FFFF is two of them.
TEST(EditorText, AppliesAChangeAtTheEditorsOffsets)
{
    // In units, a is at 0, é at 1, the emoji at 2 and 3, and z at 4, so 5 is the end, although the
    // string is 8 bytes long.
    std::string const text = "a\xC3\xA9\xF0\x9F\x98\x80z"; // a, é, 😀 (two units), z
    struct Row {
        std::string name;
        TextChange change;
        std::string result;
    } const rows[] {
        { "insert at the start", { 0, 0, "S" }, "Sa\xC3\xA9\xF0\x9F\x98\x80z" },
        { "replace the two-byte letter", { 1, 2, "e" }, "ae\xF0\x9F\x98\x80z" },
        { "remove the emoji", { 2, 4, "" }, "a\xC3\xA9z" },
        { "append at the end", { 5, 5, "\xE2\x82\xAC" }, "a\xC3\xA9\xF0\x9F\x98\x80z\xE2\x82\xAC" },
        { "replace everything", { 0, 5, "new" }, "new" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(apply_text_change(text, row.change).value(), row.result);
    }
}

TEST(EditorText, RefusesAChangeThatDoesNotFit)
{
    // Here the emoji takes units 1 and 2 and z is at 3, so offset 2 splits the emoji and 5 is one
    // past the end.
    std::string const text = "a\xF0\x9F\x98\x80z";
    struct Row {
        std::string name;
        std::string text;
        TextChange change;
    } const rows[] {
        { "inside the emoji", text, { 2, 2, "x" } },
        { "ends inside the emoji", text, { 0, 2, "x" } },
        { "beyond the end", text, { 4, 5, "" } },
        { "backwards", text, { 3, 1, "" } },
        { "text not UTF-8", "a\xFF", { 0, 0, "x" } },
        { "insert not UTF-8", text, { 0, 0, "\xC0\xAF" } },
    };
    // The invalid byte in "a\xFF" lies after the insertion point and still causes a refusal, so
    // the whole text has to be valid, not just the part before the change.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(apply_text_change(row.text, row.change));
    }
}
