/*
 * Checks that a capped read cuts a file at a byte count, drops a leading byte order mark and still
 * yields valid UTF-8.
 */
#include "files/read_text.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using velk::files::read_file_capped;
using velk::test::TempFolder;
using velk::test::write_text;

TEST(ReadFileCapped, CapsReplacesAndDropsTheMark)
{
    TempFolder temp;
    write_text(temp / "bom.txt", "\xEF\xBB\xBF" "abc");
    // Three bytes of mark and three of text fit the cap of 6 exactly.
    EXPECT_EQ(read_file_capped((temp / "bom.txt").string(), 6), "abc");
    // Two bytes are only part of the mark, so they become one replacement character.
    EXPECT_EQ(read_file_capped((temp / "bom.txt").string(), 2), "\xEF\xBF\xBD");
    EXPECT_EQ(read_file_capped((temp / "bom.txt").string(), 100), "abc");
    write_text(temp / "cut.txt", "a\xC3\xA9");
    // The cap splits the two-byte letter after "a".
    EXPECT_EQ(read_file_capped((temp / "cut.txt").string(), 2), "a\xEF\xBF\xBD");
    EXPECT_EQ(read_file_capped((temp / "missing.txt").string(), 10), std::nullopt);
    EXPECT_EQ(read_file_capped(temp.path().string(), 10), std::nullopt);
}
