/*
 * Checks that lossy_utf8 passes valid UTF-8 through byte for byte and writes one U+FFFD (EF BF BD)
 * for a sequence that began well but was cut short.
 */
#include "text/utf8_text.hpp"

#include <gtest/gtest.h>

using velk::text::lossy_utf8;

TEST(Utf8Text, LossyUtf8ReplacesEachMaximalInvalidSequenceOnce)
{
    struct Row {
        std::string name;
        std::string input;
        // E2 82 before x gives one replacement, but ED A0 80 gives three, because A0 cannot follow
        // ED and so no byte there joins another.
        std::string output;
    } const rows[] {
        { "ascii", "plain", "plain" },
        { "valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" },
        { "lone continuation", "a\x80" "b", "a\xEF\xBF\xBD" "b" },
        { "truncated three-byte", "\xE2\x82" "x", "\xEF\xBF\xBD" "x" },
        { "truncated at end", "x\xF0\x9F\x98", "x\xEF\xBF\xBD" },
        { "overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lossy_utf8(row.input), row.output);
    }
}
