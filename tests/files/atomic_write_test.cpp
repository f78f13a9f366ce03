/*
 * Checks the function that saves a file by writing a temporary one beside it and renaming it over
 * the target. The tests compare inode, times and mode before and after a save, provoke failures,
 * and look for temp files left behind. They also cover how temp names are built and how a later
 * save clears those of processes that have ended.
 */
#include "files/atomic_write.hpp"
#include "files/stale_temp_files.hpp"
#include "support/fifo.hpp"
#include "support/temp_folder.hpp"
#include "text/utf8_text.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::files;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::stat_of;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(vault); }

    // Names of temp files left in `folder`.
    static std::vector<std::string> leftovers(fs::path const& folder)
    {
        std::vector<std::string> names;
        // The walk is recursive, so temp files in subfolders count too.
        for (auto const& entry : fs::recursive_directory_iterator(folder)) {
            auto name = entry.path().filename().string();
            if (name.starts_with(".") && name.ends_with(".tmp"))
                names.push_back(name);
        }
        return names;
    }

    TempFolder temp;
    fs::path vault = temp / "vault";
};

mode_t current_umask()
{
    // The umask can be read only by setting it, so it is 0 for a moment and then put back. The
    // value belongs to the whole process, so a file created by another thread in between would get
    // too wide a mode.
    auto mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}

TEST_F(AtomicWrite, IdenticalBytesLeaveTheFileAlone)
{
    write_text(vault / "note.md", "# Same\n");
    auto before = stat_of(vault / "note.md");
    EXPECT_EQ(write_file_atomically(vault / "note.md", "# Same\n"), WriteOutcome::Unchanged);
    auto after = stat_of(vault / "note.md");
    // Replacing the file would change its inode, and rewriting it in place would change its times;
    // equal values rule out both.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST_F(AtomicWrite, NewBytesReplaceTheFileKeepingItsMode)
{
    struct Row {
        std::string name;
        std::string old_text;
        std::string new_text;
    } const rows[] {
        { "longer", "short", "a longer text" },
        { "same length", "abcdef", "abcdeg" },
        { "emptied", "text", "" },
        { "binary", "x", std::string("\0\xFF\x01", 3) },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = vault / (row.name + ".md");
        write_text(file, row.old_text);
        // The new file starts with a mode of its own, so 0640 has to be copied from the old one.
        fs::permissions(file, static_cast<fs::perms>(0640));
        auto before = stat_of(file);
        EXPECT_EQ(write_file_atomically(file, row.new_text), WriteOutcome::Written);
        auto after = stat_of(file);
        // A new inode shows that the text went into another file which was then renamed over this
        // one, so a reader sees the old or the new text, not a mixture.
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(read_text(file), row.new_text);
    }
    EXPECT_TRUE(leftovers(vault).empty());
}

TEST_F(AtomicWrite, NewFilesGetTheirModeAndMissingFoldersAreMade)
{
    auto deep = vault / "a/b/c.md";
    EXPECT_EQ(write_file_atomically(deep, "deep"), WriteOutcome::Written);
    EXPECT_EQ(read_text(deep), "deep");
    EXPECT_EQ(stat_of(deep).st_mode & 0777, 0666u & ~current_umask());

    auto state = vault / "state.json";
    write_text(state, "{}");
    fs::permissions(state, static_cast<fs::perms>(0644));
    // Without exact_mode the existing 0644 would be kept; with it, the given mode wins.
    ASSERT_TRUE(write_file_atomically(state, "{\"a\":1}", { .exact_mode = 0600 }));
    EXPECT_EQ(stat_of(state).st_mode & 0777, 0600u);

    // A new_mode is still filtered by the umask, unlike exact_mode: 0644 with 0077 masked out
    // leaves 0600.
    auto old_mask = ::umask(0077);
    ASSERT_TRUE(write_file_atomically(vault / "open.md", "x", { .new_mode = 0644 }));
    ::umask(old_mask);
    EXPECT_EQ(stat_of(vault / "open.md").st_mode & 0777, 0600u);
}

TEST_F(AtomicWrite, AReadOnlyFileOrFolderIsRefusedAndLeftAsItWas)
{
    struct Row {
        std::string name;
        fs::path file;
        fs::path read_only;
    } const rows[] {
        { "file marked 0444", vault / "locked.md", vault / "locked.md" },
        { "folder marked 0555", vault / "frozen/note.md", vault / "frozen" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(row.file, "original");
        auto before = stat_of(row.file);
        // A rename needs write access to the folder, not to the file it replaces. The first row
        // would therefore succeed unless the file's own permission is checked; in the second, the
        // folder accepts no temp file.
        fs::permissions(row.read_only, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);
        auto result = write_file_atomically(row.file, "changed");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), std::errc::permission_denied);
        EXPECT_EQ(read_text(row.file), "original");
        EXPECT_EQ(stat_of(row.file).st_ino, before.st_ino);
        // Write access is given back so that the temporary folder can be deleted after the test.
        fs::permissions(row.read_only, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_TRUE(leftovers(vault).empty());
}

TEST_F(AtomicWrite, ANameNearTheLimitStillSaves)
{
    // File names may have 255 bytes on common Linux file systems. The temp name adds a process tag
    // and a number, so the note's name must be shortened there, though not in the target.
    for (std::size_t length : { 240u, 250u, 255u }) {
        SCOPED_TRACE(length);
        auto name = std::string(length - 3, 'n') + ".md";
        auto file = vault / name;
        EXPECT_EQ(write_file_atomically(file, "long"), WriteOutcome::Written);
        EXPECT_EQ(read_text(file), "long");
        EXPECT_EQ(write_file_atomically(file, "longer"), WriteOutcome::Written);
        EXPECT_EQ(read_text(file), "longer");
    }
    EXPECT_TRUE(leftovers(vault).empty());
}

TEST_F(AtomicWrite, TempNamesStayWithinTheLimitAndValidUtf8)
{
    // The process tag tells a temp file of a window that is saving now from one a killed save left.
    auto pid = temp_file_tag();
    EXPECT_TRUE(pid.starts_with(std::to_string(::getpid()) + "-"));
    EXPECT_EQ(temp_file_name("note.md", 7), ".note.md." + pid + ".7.tmp");
    // An empty name or one that is not UTF-8 is replaced by a fixed stem; the tag and number are
    // still added.
    EXPECT_EQ(temp_file_name("", 7), ".velk-data." + pid + ".7.tmp");
    EXPECT_EQ(temp_file_name("bad\xFF.md", 7), ".velk-data." + pid + ".7.tmp");
    // 127 two-byte characters: any cut must fall between characters.
    std::string wide;
    // This makes 254 bytes with a character starting at each even offset, so a cut at an odd one
    // would leave half a character. The lossy conversion below would then change the name.
    for (int i = 0; i < 127; ++i)
        wide += "\xC3\xA9";
    auto name = temp_file_name(wide, 123456789);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(velk::text::lossy_utf8(name), name);
    EXPECT_TRUE(name.ends_with("." + pid + ".123456789.tmp"));
}

TEST_F(AtomicWrite, AFailedRenameLeavesNoTempFile)
{
    // A file cannot be renamed over a folder, so the save fails at its last step, when the temp
    // file already exists and has to be removed.
    fs::create_directories(vault / "folder-in-the-way");
    write_text(vault / "folder-in-the-way/inner.md", "x");
    auto result = write_file_atomically(vault / "folder-in-the-way", "text");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), std::errc::is_a_directory);
    EXPECT_TRUE(leftovers(vault).empty());
    EXPECT_TRUE(fs::is_directory(vault / "folder-in-the-way"));
}

TEST_F(AtomicWrite, BytesAsNumbersWriteTheSameFile)
{
    std::vector<std::uint8_t> bytes { 0x50, 0x4E, 0x47, 0x00, 0xFF };
    EXPECT_EQ(write_file_atomically(vault / "image.png", bytes), WriteOutcome::Written);
    // The length is given because the text contains a zero byte, where a plain C string would end.
    EXPECT_EQ(read_text(vault / "image.png"), std::string("PNG\0\xFF", 5));
    EXPECT_EQ(write_file_atomically(vault / "image.png", bytes), WriteOutcome::Unchanged);
}

TEST_F(AtomicWrite, AFifoAtTheTargetIsReplacedWithoutWaitingForAWriter)
{
    ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0644), 0);
    std::expected<WriteOutcome, std::error_code> result;
    // Opening a FIFO for reading normally waits for a writer, so comparing the old bytes with the
    // new ones could hang here.
    ASSERT_TRUE(velk::test::ends_without_blocking_on(vault / "pipe.md", [&] {
        result = write_file_atomically(vault / "pipe.md", "text");
    })) << "the writer waited on the FIFO";
    EXPECT_EQ(result, WriteOutcome::Written);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(vault / "pipe.md")));
    EXPECT_EQ(read_text(vault / "pipe.md"), "text");
}

// A save killed part-way leaves its temp file; the next save in that folder removes it once its process is
// gone, and leaves those of running processes alone.
TEST_F(AtomicWrite, TempFilesOfProcessesThatAreGoneAreRemovedByTheNextSave)
{
    // The child exits at once and is then waited for. Until that wait it would remain as a zombie
    // whose process number still counts as in use; afterwards the number belongs to an ended
    // process.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    auto const gone = fmt::format(".note.md.{}.3.tmp", child);
    auto const ours = fmt::format(".note.md.{}.999.tmp", ::getpid());
    auto const running = std::string(".other.md.1.2.tmp");
    // Of these four, just the first may go. The second carries this process's number, the third
    // that of process 1, which is running, and "x" is no process number, so that file cannot be
    // tied to an ended process.
    for (auto const& name : { gone, ours, running, std::string(".note.md.x.3.tmp") })
        write_text(vault / name, "partial");
    ASSERT_TRUE(write_file_atomically(vault / "note.md", "saved"));
    EXPECT_FALSE(fs::exists(vault / gone));
    for (auto const& name : { ours, running, std::string(".note.md.x.3.tmp") })
        EXPECT_TRUE(fs::exists(vault / name)) << name;
}
