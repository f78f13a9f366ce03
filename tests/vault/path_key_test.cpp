#include "vault/path_key.hpp"

#include <gtest/gtest.h>

using namespace velk::vault;

TEST(PathKey, NormalisesSeparatorsPrefixAndTrailingSlashButKeepsCase)
{
    struct Row {
        std::string input;
        std::string key;
    } const rows[] {
        { "/x/Site", "/x/Site" },
        { "/x/site/", "/x/site" },
        { "/x/Site///", "/x/Site" },
        { R"(\\?\C:\Users\A)", "C:/Users/A" },
        { R"(\\?\\\?\x)", R"(//?/x)" },
        { R"(a\b\c)", "a/b/c" },
        { "/", "" },
        { "", "" },
        { "/Ünïcode/Nøte.md", "/Ünïcode/Nøte.md" },
        { "/bad/\xFF\xFEname", "/bad/\xEF\xBF\xBD\xEF\xBF\xBDname" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(path_key(row.input), row.key);
    }
}

TEST(PathKey, IsWithinNeedsEqualityOrASlashAfterThePrefix)
{
    struct Row {
        std::string key;
        std::string folder;
        bool within;
    } const rows[] {
        { "/x/Site", "/x/Site", true },
        { "/x/Site/notes/a.md", "/x/Site", true },
        { "/x/Site2", "/x/Site", false },
        { "/x/site/notes", "/x/Site", false },
        { "/x", "/x/Site", false },
        { "/anything", "", true },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.key + " in " + row.folder);
        EXPECT_EQ(is_within(row.key, row.folder), row.within);
    }
}

TEST(PathKey, LossyUtf8ReplacesEachMaximalInvalidSequenceOnce)
{
    struct Row {
        std::string name;
        std::string input;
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
