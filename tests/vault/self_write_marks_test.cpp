/*
 * Checks how the program tells its own file changes from those of others: a write leaves a mark
 * holding the file's state, and is_own_write compares it with the state on disk. Marks come from
 * write_project_file, from the marker handed to replace_file, or straight from record_self_write.
 * They lapse after five seconds, so a check has to follow its write soon.
 */
#include "support/temp_folder.hpp"
#include "vault/project_write.hpp"
#include "vault/self_write_marks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velk::vault;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

TEST(SelfWriteMarks, AWriteIsOwnUntilSomethingElseChangesTheFile)
{
    TempFolder temp;
    auto note = temp / "note.md";
    ASSERT_TRUE(write_project_file(note, "mine"));
    EXPECT_TRUE(is_own_write(note));

    // Another program saves through its own rename, same size and same modification time: the new inode
    // still tells the two apart.
    struct stat ours {};
    ::stat(note.c_str(), &ours);
    write_text(temp / "other.tmp", "them");
    // utimensat takes the access time first, then the modification time.
    timespec times[2] { ours.st_atim, ours.st_mtim };
    ::utimensat(AT_FDCWD, (temp / "other.tmp").c_str(), times, 0);
    fs::rename(temp / "other.tmp", note);
    EXPECT_FALSE(is_own_write(note));

    ASSERT_TRUE(write_project_file(note, "mine again"));
    EXPECT_TRUE(is_own_write(note));
    fs::remove(note);
    EXPECT_FALSE(is_own_write(note));
}

TEST(SelfWriteMarks, TheTempNameIsMarkedMissingAfterTheRename)
{
    TempFolder temp;
    auto temp_file = temp / ".x.md.1.1.tmp";
    write_text(temp_file, "x");
    ASSERT_TRUE(velk::files::replace_file(temp_file, temp / "x.md", &self_write_marker()));
    // The rename makes the temp name vanish, so its mark expects a missing file and matches until
    // the name is written again.
    EXPECT_TRUE(is_own_write(temp_file));
    EXPECT_TRUE(is_own_write(temp / "x.md"));
    write_text(temp_file, "back again");
    EXPECT_FALSE(is_own_write(temp_file));
}

TEST(SelfWriteMarks, MarksExpireAfterFiveSecondsAndPendingMatchesAnything)
{
    TempFolder temp;
    auto file = temp / "f.md";
    write_text(file, "x");
    // Backdating the mark avoids sleeping. An age of exactly 5000 ms has expired; 4900 ms leaves
    // 100 ms for the check to run.
    record_self_write(file, file_state(file), MarkClock::now() - std::chrono::milliseconds(5000));
    EXPECT_FALSE(is_own_write(file));
    record_self_write(file, file_state(file), MarkClock::now() - std::chrono::milliseconds(4900));
    EXPECT_TRUE(is_own_write(file));

    // A mark with the file's real state would stop matching once the file is removed.
    record_self_write(file, FileState::pending());
    fs::remove(file);
    EXPECT_TRUE(is_own_write(file));
    EXPECT_FALSE(is_own_write(temp / "never-marked.md"));
}

TEST(SelfWriteMarks, StatesCompareByKind)
{
    TempFolder temp;
    write_text(temp / "file", "x");
    fs::create_directories(temp / "dir");
    fs::create_symlink(temp / "missing-target", temp / "broken-link");
    EXPECT_EQ(file_state(temp / "file").kind, FileState::Kind::File);
    EXPECT_EQ(file_state(temp / "dir").kind, FileState::Kind::Directory);
    // The link itself is examined, not its missing target.
    EXPECT_EQ(file_state(temp / "broken-link").kind, FileState::Kind::File);
    EXPECT_EQ(file_state(temp / "nothing").kind, FileState::Kind::Missing);
    EXPECT_TRUE(same_state(file_state(temp / "nothing"), file_state(temp / "gone")));
    EXPECT_TRUE(same_state(file_state(temp / "dir"), file_state(temp / "dir")));
    EXPECT_FALSE(same_state(file_state(temp / "file"), file_state(temp / "nothing")));
    // Both are of kind File, so more than the kind is compared.
    EXPECT_FALSE(same_state(file_state(temp / "file"), file_state(temp / "broken-link")));
}
