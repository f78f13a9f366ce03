/*
 * Checks how a temp file left by a dead process is told from one still being written. A process
 * tag holds a process id and, in its full form, a start time; is_stale_temp_file finds the tag
 * inside the file name and asks whether that process still runs. A forked child that has already
 * exited supplies the tag of a dead process.
 */
#include "files/process_tag.hpp"
#include "files/stale_temp_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::files;

namespace {

// A process that has ended, and its tag.
struct GoneProcess {
    pid_t pid;
    std::string tag;
};

// The child sends its own tag through a pipe and exits; the parent reads it, then waits for the
// child. Without that wait the child would linger as a zombie and its id would still be in use.
GoneProcess gone_process()
{
    int pipe_fds[2];
    EXPECT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // Must be called after the fork, so that the tag describes the child and not the test
        // process.
        auto tag = own_process_tag();
        (void)!::write(pipe_fds[1], tag.data(), tag.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char buffer[64] {};
    auto got = ::read(pipe_fds[0], buffer, sizeof buffer);
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    // A failed read gives -1, which is turned into an empty tag instead of a huge length.
    return { child, std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0) };
}

}

TEST(ProcessTag, NamesThisProcessByIdAndStartAndReadsBothForms)
{
    auto own = own_process_tag();
    auto parsed = parse_process_tag(own);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pid, ::getpid());
    EXPECT_GT(parsed->start, 0u);
    EXPECT_TRUE(process_running(*parsed));
    // The same id with another start time is a later process that was given a dead one's id.
    EXPECT_FALSE(process_running({ ::getpid(), parsed->start + 1 }));
    auto gone = gone_process();
    EXPECT_NE(gone.tag, own);
    EXPECT_FALSE(process_running(*parse_process_tag(gone.tag)));

    for (auto const& bad : { "", "-", "12-", "-12", "12-x", "x", "1.2", "0", "12-3-4", "123456789012345678901-1" })
        EXPECT_FALSE(parse_process_tag(bad)) << bad;
    // A bare id is accepted too, with 0 standing for an unknown start time.
    EXPECT_EQ(parse_process_tag("42")->start, 0u);
}

// A save killed part-way leaves ".{name}.{tag}.{n}.tmp"; only one whose process is gone may go. Another window
// may be writing its own temp file right now.
TEST(StaleTempFiles, OnlyTempFilesOfProcessesThatAreGoneAreStale)
{
    auto gone = gone_process();
    auto own = parse_process_tag(own_process_tag()).value();
    struct Row {
        std::string name;
        bool stale;
        // The expected answer when the second argument is true: a name holding only a bare id is
        // then left alone, even if that process is gone.
        bool stale_when_tagged_only;
    };
    // The third row pairs this process's id with a start one higher, so it counts as a dead
    // process although the id is in use. Names without the leading dot, the number, the exact
    // ending or a note name before the tag are not temp files of this kind.
    std::vector<Row> const rows {
        { fmt::format(".note.md.{}.3.tmp", gone.tag), true, true },
        { fmt::format(".note.md.{}.3.tmp", own_process_tag()), false, false },
        { fmt::format(".note.md.{}-{}.3.tmp", own.pid, own.start + 1), true, true },
        { fmt::format(".note.md.{}.3.tmp", gone.pid), true, false },
        { fmt::format(".note.md.{}.3.tmp", ::getpid()), false, false },
        { fmt::format(".my.note.md.{}.12.tmp", gone.tag), true, true },
        { fmt::format("note.md.{}.3.tmp", gone.tag), false, false },
        { fmt::format(".note.md.{}.x.tmp", gone.tag), false, false },
        { fmt::format(".note.md.{}.3.tmp.bak", gone.tag), false, false },
        { fmt::format(".{}.3.tmp", gone.tag), false, false },
        { ".note.md.x-1.3.tmp", false, false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_stale_temp_file(row.name), row.stale);
        EXPECT_EQ(is_stale_temp_file(row.name, true), row.stale_when_tagged_only);
    }
}
