/*
 * Checks the small reader that takes constants and the user paths list out of an update script by
 * scanning its text, without running it. The tables pair a script with the value expected, and the
 * last test pins the exact positions at which the skipping helpers stop.
 */
#include "theme_update/update_script.hpp"

#include <gtest/gtest.h>

using namespace velk::theme_update;

TEST(UpdateScript, ReadsStringConstants)
{
    struct Row {
        char const* script;
        char const* name;
        std::optional<std::string> expected;
    };
    // The name must match whole, so PRODUCT_ID is passed over, and only `const` counts. A value
    // that is not a literal, or is never closed, gives nothing.
    Row const rows[] = {
        { "const PRODUCT = 'vintor';", "PRODUCT", "vintor" },
        { "const PRODUCT=\"vintor\"", "PRODUCT", "vintor" },
        { "const PRODUCT\t=\n  `vin tor`", "PRODUCT", "vin tor" },
        { "const PRODUCT_ID = 'x';\nconst PRODUCT = 'y';", "PRODUCT", "y" },
        { "const PRODUCT_ID = 'x';", "PRODUCT", std::nullopt },
        // Escapes are not read: the first same quote ends the value.
        { R"(const PRODUCT = 'a\'b';)", "PRODUCT", "a\\" },
        { "const PRODUCT = process.env.P;", "PRODUCT", std::nullopt },
        { "const PRODUCT = 'open", "PRODUCT", std::nullopt },
        { "const PRODUCT", "PRODUCT", std::nullopt },
        { "let PRODUCT = 'x'", "PRODUCT", std::nullopt },
        // Only the first declaration that counts is read, even when its value is no literal.
        { "const REPO = x;\nconst REPO = 'a/b';", "REPO", std::nullopt },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(script_const(row.script, row.name), row.expected);
    }
}

TEST(UpdateScript, ReadsTheUserPathsList)
{
    struct Row {
        char const* script;
        std::vector<std::string> expected;
    };
    // Comments in the list are skipped with any quotes in them, while a lone "/" is no comment. A
    // list that is never closed still gives what was read. Unlike in a constant, an escaped quote
    // does not end an entry, and its backslash is kept.
    Row const rows[] = {
        { "const USER_PATHS = [\"src/content\", // a comment, 'not this'\n  'public/logo.svg',\n  `docs`];",
            { "src/content", "public/logo.svg", "docs" } },
        { "const USER_PATHS = ['open\n];", {} },
        { "const USER_PATHS =\n['a', /* 'b', */ '', 'c' / 2]", { "a", "", "c" } },
        { "const USER_PATHS = [`a${'}'}b`, 'c']", { "a${'}'}b", "c" } },
        { "const USER_PATHS = ['a', 'b'", { "a", "b" } },
        { "const USER_PATHS = ['a\\'b']", { "a\\'b" } },
        { "const USER_PATHS_X = ['a']", {} },
        { "no list here", {} },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(script_user_paths(row.script), row.expected);
    }
}

TEST(UpdateScript, SkipsLiteralsAndComments)
{
    // The answer is the index just past the closing quote: 'ab' fills 0 to 3, so 4.
    EXPECT_EQ(skip_string_literal("'ab' x", 0), 4u);
    EXPECT_EQ(skip_string_literal("'a\\'b' x", 0), 6u);
    // A plain quote does not run over a line end, so this stops at the newline, index 3; a
    // backtick literal does.
    EXPECT_EQ(skip_string_literal("\"ab\ncd\"", 0), 3u);
    EXPECT_EQ(skip_string_literal("`a\nb` x", 0), 5u);
    // Braces are counted inside ${ }, so the backtick at index 5 does not close the literal; the
    // one at 9 does.
    EXPECT_EQ(skip_string_literal("`${ {`} }` x", 0), 10u);
    EXPECT_EQ(skip_string_literal("'open", 0), 5u);
    EXPECT_EQ(skip_block_comment("/* a */ b", 0), 7u);
    // The opening star cannot also close the comment, so this one runs to the end of the text.
    EXPECT_EQ(skip_block_comment("/*/ b", 0), 5u);
    EXPECT_EQ(skip_block_comment("/**/", 0), 4u);
    EXPECT_TRUE(script_mentions_version_file("readFile('VERSION')"));
    EXPECT_TRUE(script_mentions_version_file("readFile(\"VERSION\")"));
    // Neither a backtick literal nor the bare name counts as a mention.
    EXPECT_FALSE(script_mentions_version_file("readFile(`VERSION`); VERSION_FILE"));
}
