/*
 * Checks saves that may go through only while the file on disk is still the one the caller read.
 * The fixture's cases take a DiskStamp from a read, disturb the disk, and hand that stamp to
 * write_file_checked as the expectation. The answer is either a fresh stamp, which can serve as
 * the expectation of the next save, or an error that tells a changed file, a vanished one and a
 * replaced folder apart. Outside programs are played by plain writes and renames, made before the
 * save or from its before_replace hook.
 */
#include "files/atomic_write.hpp"
#include "files/disk_stamp.hpp"
#include "support/temp_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>

using namespace velk::files;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class CheckedWrite : public ::testing::Test {
protected:
    void SetUp() override { write_text(note, "# Note\n"); }

    // The path must name a readable file, since the result of the read is used without a check.
    DiskStamp stamp_of(fs::path const& path) { return read_stamped(path.native())->stamp; }

    // The hook `hold` runs after the check and before the rename, which lets a test change the
    // disk in that gap. With `recreate` set, a note that is missing may be written back; otherwise
    // its absence is an error.
    std::expected<DiskStamp, std::error_code> save(std::string_view bytes, DiskStamp const& expected,
        std::function<void()> hold = {}, bool recreate = false)
    {
        return write_file_checked(note, bytes, { .stamp = expected, .recreate = recreate },
            { .beneath = temp.path(), .before_replace = std::move(hold) });
    }

    // Must stay above `note`: members are initialised in declaration order, and the note's path is
    // built from this folder.
    TempFolder temp;
    fs::path note = temp / "posts/note.md";
};

// What another program does to the note.
void append_outside(fs::path const& path)
{
    // Appending keeps the same inode and changes the size. The temporary stream closes at the end
    // of the statement, so the bytes are in the file when the function returns.
    std::ofstream(path, std::ios::app) << "\nOUTSIDE\n";
}

void replace_outside(fs::path const& path)
{
    // The new file is made beside the note and renamed over it, so the name ends up on a different
    // inode. The path is copied first because concat changes its object in place.
    write_text(fs::path(path).concat(".new"), "OUTSIDE\n");
    fs::rename(fs::path(path).concat(".new"), path);
}

}

TEST_F(CheckedWrite, StampsOfWritesAndReadsAgree)
{
    auto read = stamp_of(note);
    auto first = save("# Note\nMINE\n", read);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(*first, stamp_of(note));
    // The stamp answered by the first save is enough for the second; no read is needed in between.
    auto second = save("# Note\nMINE MORE\n", *first);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(read_text(note), "# Note\nMINE MORE\n");
    // Bytes already there: nothing written, the file's stamp answered even to a stale expectation.
    auto same = save("# Note\nMINE MORE\n", read);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, *second);
}

TEST_F(CheckedWrite, AnOutsideWriteAtAnyMomentOfTheSaveSurvives)
{
    struct Row {
        char const* when;
        void (*outside)(fs::path const&);
        // True makes the change before save is called; false hands it to save as the hook.
        bool before_check;
    };
    Row const rows[] = {
        { "appended before the save", append_outside, true },
        { "replaced before the save", replace_outside, true },
        { "appended between check and rename", append_outside, false },
        { "replaced between check and rename", replace_outside, false },
    };
    for (auto const& row : rows) {
        // Puts back the plain note after the previous row's damage. The stamp is then taken again,
        // as the last one describes a file that has since changed.
        write_text(note, "# Note\n");
        auto read = stamp_of(note);
        if (row.before_check)
            row.outside(note);
        auto saved = save("# Note MINE\n", read, row.before_check ? std::function<void()>() : [&] { row.outside(note); });
        ASSERT_FALSE(saved) << row.when;
        EXPECT_EQ(saved.error(), DiskChange::ChangedOnDisk) << row.when;
        // Searched for rather than compared, because an append leaves the old heading in front of
        // the outside text and a replacement does not.
        EXPECT_NE(read_text(note).find("OUTSIDE"), std::string::npos) << row.when;
        // A refused save must also leave no temp file of its own in the note's folder.
        for (auto const& entry : fs::directory_iterator(note.parent_path()))
            EXPECT_FALSE(entry.path().extension() == ".tmp") << row.when << ": " << entry.path();
    }
    // After the rename, the outside bytes land in the saved file and the next save is refused.
    write_text(note, "# Note\n");
    auto saved = save("# Note MINE\n", stamp_of(note));
    ASSERT_TRUE(saved);
    append_outside(note);
    // The stamp in `saved` predates the append, so it no longer matches the file.
    EXPECT_EQ(save("# Note MINE AGAIN\n", *saved).error(), DiskChange::ChangedOnDisk);
    EXPECT_EQ(read_text(note), "# Note MINE\n\nOUTSIDE\n");
}

TEST_F(CheckedWrite, TwoEditorsOfOneReadCannotBothWrite)
{
    auto read = stamp_of(note);
    ASSERT_TRUE(save("# Note\nA's words\n", read));
    // Both saves expect the same stamp. The first one changed the file, which makes that stamp
    // stale for the second.
    EXPECT_EQ(save("# Note\nB's words\n", read).error(), DiskChange::ChangedOnDisk);
    EXPECT_EQ(read_text(note), "# Note\nA's words\n");
}

TEST_F(CheckedWrite, AFolderSwappedForALinkIsNotWrittenThrough)
{
    write_text(temp / "other/note.md", "other note\n");
    // The stamp also records the folder's device and inode, so it still names the original folder
    // after the name `posts` leads elsewhere.
    auto read = stamp_of(note);
    fs::rename(temp / "posts", temp / "moved-out");
    fs::create_directory_symlink(temp / "other", temp / "posts");
    // Permission to recreate a note does not loosen the folder check.
    for (bool recreate : { false, true }) {
        EXPECT_EQ(save("# Note MINE\n", read, {}, recreate).error(), DiskChange::FolderReplaced);
        EXPECT_EQ(read_text(temp / "other/note.md"), "other note\n");
    }
    // The same once the other folder holds no such note: a vanished note is not re-created there.
    fs::remove(temp / "other/note.md");
    EXPECT_EQ(save("# Note MINE\n", read, {}, true).error(), DiskChange::FolderReplaced);
    EXPECT_FALSE(fs::exists(temp / "other/note.md"));
}

TEST_F(CheckedWrite, AVanishedNoteIsWrittenBackOnlyWhereItWas)
{
    auto read = stamp_of(note);
    fs::remove(note);
    EXPECT_EQ(save("# Note MINE\n", read).error(), std::errc::no_such_file_or_directory);
    ASSERT_TRUE(save("# Note MINE\n", read, {}, true));
    EXPECT_EQ(read_text(note), "# Note MINE\n");

    // Its folder gone too: made again, but never past a link.
    fs::remove_all(temp / "posts");
    // Here the stamp's folder no longer exists at all, which is allowed with `recreate`, unlike a
    // link standing in its place.
    ASSERT_TRUE(save("# Note MINE\n", read, {}, true));
    EXPECT_EQ(read_text(note), "# Note MINE\n");

    // Something put at the name between the check and the rename is kept. The stamp is taken again: the folder
    // made above is another folder than the one the first stamp names, whatever inode it happened to get.
    read = stamp_of(note);
    fs::remove(note);
    // The check finds no note, then the hook creates one. A rename that simply overwrote the name
    // would lose it.
    auto saved = save("# Note MINE\n", read, [&] { write_text(note, "OUTSIDE\n"); }, true);
    EXPECT_EQ(saved.error(), DiskChange::ChangedOnDisk);
    EXPECT_EQ(read_text(note), "OUTSIDE\n");
}

TEST_F(CheckedWrite, ANewFileNeverReplacesOne)
{
    // The stamp parsed from "new" expects no file at the name: the save succeeds on a free name
    // and fails with file_exists on a taken one.
    auto created = write_file_checked(temp / "posts/new.md", "new\n", { .stamp = *parse_stamp("new") }, { .beneath = temp.path() });
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, stamp_of(temp / "posts/new.md"));
    EXPECT_EQ(write_file_checked(note, "new\n", { .stamp = *parse_stamp("new") }, { .beneath = temp.path() }).error(),
        std::errc::file_exists);
    EXPECT_EQ(read_text(note), "# Note\n");
}

TEST(DiskStampText, RoundTripsAndRefusesOtherText)
{
    // The largest 64-bit inode and a negative time show that the text form keeps the full range
    // and the sign.
    DiskStamp stamp { .folder_device = 1, .folder_inode = 2, .exists = true, .device = 3, .inode = 18446744073709551615u,
        .size = 5, .seconds = -6, .nanoseconds = 7, .hash = "ab" };
    EXPECT_EQ(parse_stamp(stamp_text(stamp)), stamp);
    EXPECT_EQ(parse_stamp(stamp_text({ .folder_device = 1, .folder_inode = 2 })), (DiskStamp { .folder_device = 1, .folder_inode = 2 }));
    // These have too few fields, a letter where a number belongs, nothing after the last colon, or
    // a field too many, among others.
    for (auto const* text : { "", "1", "2:1:2:-", "1:1:2", "1:x:2:-", "1:1:2:3:4:5:6:7:", "1:1:2:3:4:5:6:7:h:extra" })
        EXPECT_FALSE(parse_stamp(text)) << text;
}
