/*
 * Checks that read_file_bytes returns a regular file whole, and answers a missing file, a folder,
 * a pipe or a file over the limit with its own error code.
 */
#include "files/file_bytes.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using velk::files::read_file_bytes;
using velk::test::TempFolder;
using velk::test::write_text;

namespace {

TEST(FileBytes, ReadsRegularFilesOnlyAndWithinTheirLimit)
{
    TempFolder folder;
    write_text(folder / "note.md", "# Note\n");
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so
    // this row also shows that the read does not hang.
    ASSERT_EQ(::mkfifo((folder / "pipe.md").c_str(), 0600), 0);

    struct Row {
        char const* name;
        std::size_t limit;
        std::errc error;
    };
    for (auto row : std::vector<Row> { { "missing.md", 100, std::errc::no_such_file_or_directory },
             { ".", 100, std::errc::is_a_directory }, { "pipe.md", 100, std::errc::invalid_argument },
             { "note.md", 6, std::errc::file_too_large } }) {
        SCOPED_TRACE(row.name);
        auto read = read_file_bytes(folder / row.name, row.limit);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), std::make_error_code(row.error));
    }
    // The note is 7 bytes long: a limit of 7 lets it through, 6 is too small.
    EXPECT_EQ(read_file_bytes(folder / "note.md", 7), "# Note\n");
    EXPECT_EQ(read_file_bytes(folder / "note.md"), "# Note\n");
}

}
