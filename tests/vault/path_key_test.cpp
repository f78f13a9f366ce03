/*
 * Checks path comparison as plain work on bytes, with no file touched. One table fixes how a path
 * becomes a key, the other when one key lies inside another; the folders in the second are written
 * as the first would produce them, without a trailing slash.
 */
#include "vault/path_key.hpp"

#include <gtest/gtest.h>

using namespace velk::vault;

TEST(PathKey, KeepsEveryByteButTrailingSlashes)
{
    struct Row {
        std::string input;
        std::string key;
    } const rows[] {
        { "/x/Site", "/x/Site" },
        { "/x/site/", "/x/site" },
        { "/x/Site///", "/x/Site" },
        // "\\" is a name character: "/x/vault\\x" is a sibling of "/x/vault", never a folder inside it.
        { R"(/x/vault\x/s.md)", R"(/x/vault\x/s.md)" },
        { R"(\\?\C:\Users\A)", R"(\\?\C:\Users\A)" },
        { R"(a\b\c\)", R"(a\b\c\)" },
        { "/", "" },
        { "", "" },
        { "/Ünïcode/Nøte.md", "/Ünïcode/Nøte.md" },
        // Names that differ only in invalid UTF-8 bytes stay two names.
        { "/bad/\xFF", "/bad/\xFF" },
        { "/bad/\xFE/", "/bad/\xFE" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(path_key(row.input), row.key);
    }
}

TEST(PathKey, IsWithinNeedsEqualityOrASlashAfterThePrefix)
{
    // "/x/Site2" starts with "/x/Site", but the next character is "2" and not a slash, so it is
    // outside. The empty folder is the key of "/", which is why it holds "/anything".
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
        { R"(/x/vault\x/s.md)", "/x/vault", false },
        { "/bad/\xFE/n.md", "/bad/\xFF", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.key + " in " + row.folder);
        EXPECT_EQ(is_within(row.key, row.folder), row.within);
    }
}
