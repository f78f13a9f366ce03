/*
 * Pins the exact wording that write failures and system errors turn into. One group feeds an error
 * code and a path to describe_write_error, the other feeds codes alone to system_error_text, and
 * both compare whole strings, so any rewording must be made here too.
 */
#include "files/error_text.hpp"
#include "vault/write_errors.hpp"

#include <cerrno>
#include <future>
#include <gtest/gtest.h>

using namespace velk::vault;

TEST(DescribeWriteError, PicksTheSentenceByErrorNumber)
{
    struct Row {
        // The category counts as well as the number: EPERM comes from system_category yet gets the
        // same sentence as EACCES from generic_category, while a future_errc code falls back to
        // the general sentence.
        std::error_code error;
        std::string sentence;
    } const rows[] {
        { { ENOENT, std::generic_category() }, "post.md is no longer where Velk left it." },
        { { EACCES, std::generic_category() }, "post.md is read-only or in use by another program." },
        { { EPERM, std::system_category() }, "post.md is read-only or in use by another program." },
        { { EROFS, std::generic_category() }, "post.md is read-only or in use by another program." },
        { { EBUSY, std::generic_category() }, "post.md is open in another program." },
        { { ETXTBSY, std::generic_category() }, "post.md is open in another program." },
        { { ENOSPC, std::generic_category() }, "There is no space left on the disk." },
        { { EDQUOT, std::generic_category() }, "There is no space left on the disk." },
        { { EIO, std::generic_category() }, "Velk could not write post.md." },
        { std::make_error_code(std::future_errc::no_state), "Velk could not write post.md." },
        { WriteError::OutsideProject, "That location is outside the open project." },
    };
    for (auto const& row : rows) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace tells which row failed.
        SCOPED_TRACE(row.error.message());
        EXPECT_EQ(describe_write_error(row.error, "/site/notes/post.md"), row.sentence);
    }
}

TEST(DescribeWriteError, NamesTheWholePathWhenThereIsNoFileName)
{
    EXPECT_EQ(describe_write_error({ EIO, std::generic_category() }, "/site/notes/"), "Velk could not write /site/notes/.");
    // The byte FF can't occur in UTF-8, so it comes out as U+FFFD, encoded EF BF BD.
    EXPECT_EQ(describe_write_error({ EIO, std::generic_category() }, "/site/bad\xFF.md"), "Velk could not write bad\xEF\xBF\xBD.md.");
}

TEST(SystemErrorText, AddsTheErrorNumberToTheSystemsDescription)
{
    EXPECT_EQ(velk::files::system_error_text({ ENOENT, std::generic_category() }), "No such file or directory (os error 2)");
    EXPECT_EQ(velk::files::system_error_text({ EACCES, std::system_category() }), "Permission denied (os error 13)");
    // A code from outside the system's categories gets no "(os error N)" suffix.
    EXPECT_EQ(velk::files::system_error_text(WriteError::OutsideProject), "path escapes vault");
}
