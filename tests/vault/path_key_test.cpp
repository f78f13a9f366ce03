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
