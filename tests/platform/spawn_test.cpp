/*
 * Starts real programs, mostly small shell scripts, and judges the launcher by what they leave
 * behind: report files, an exit result or captured error text. The detached tests poll for a
 * report file through wait_for, while watched starts take a time limit and answer directly. The
 * program lookup runs on a folder tree built for it. Two tests change state of the whole process,
 * the SIGPIPE handler and the working folder, and put it back afterwards.
 */
#include "platform/spawn.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace velk::platform;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

std::string wait_for(fs::path const& file)
{
    // Gives up after about 3 seconds (300 tries of 10 ms) and then goes on to the read in either
    // case.
    for (int i = 0; i < 300 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The file appears when the shell opens it; give it a moment to be written.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read_text(file);
}

}

TEST(Spawn, AChildGetsNoStrayDescriptorsAndTheDefaultSigpipe)
{
    TempFolder temp;
    // Like the app: SIGPIPE ignored, and a descriptor some library opened without close-on-exec.
    auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    auto out = temp / "report";
    // The argument after the script becomes $0, so "sh" fills that place and the report path is
    // $1. The script writes the plain report last: once that file exists, the .fds and .sig files
    // are complete.
    auto started = spawn_detached({ "/bin/sh",
        { "-c", "ls /proc/$$/fd > \"$1.fds\"; grep SigIgn /proc/$$/status > \"$1.sig\"; pwd > \"$1\"", "sh", out.string() },
        temp.path() });
    ::close(leaked);
    // Restored before the result is checked, since a failed ASSERT returns from the test at once.
    std::signal(SIGPIPE, old_handler);
    ASSERT_TRUE(started);

    EXPECT_EQ(wait_for(out), temp.path().string() + "\n");
    auto fds = read_text(out.string() + ".fds");
    EXPECT_EQ(fds.find(std::to_string(leaked) + "\n"), std::string::npos) << fds;
    // substr(7) drops "SigIgn:" and stoull skips the tab before the hex mask. Signal n is bit n -
    // 1 in it, so for SIGPIPE, 13, bit 12 must be clear.
    auto ignored = std::stoull(read_text(out.string() + ".sig").substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u);
}

TEST(Spawn, AMissingProgramFailsToStart)
{
    EXPECT_EQ(spawn_detached({ "/no/such/program" }), std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory)));
    EXPECT_FALSE(spawn_watched({ "/no/such/program" }, std::chrono::milliseconds(100)));
}

TEST(Spawn, AWatchedChildReportsAQuickExitWithWhatItSaid)
{
    auto failed = spawn_watched({ "/bin/sh", { "-c", "echo oops >&2; exit 3" } }, std::chrono::seconds(5));
    ASSERT_TRUE(failed);
    // The outer result says whether the program started; the inner one is filled only when it
    // ended within the time limit.
    ASSERT_TRUE(*failed);
    EXPECT_FALSE((*failed)->success);
    EXPECT_EQ((*failed)->error_output, "oops\n");

    // A program it started that keeps the pipe open does not hold up the answer.
    auto started = std::chrono::steady_clock::now();
    // The sleep inherits the pipe and holds it for a second, so an answer within 900 ms cannot
    // have waited for the pipe to close.
    auto quick = spawn_watched({ "/bin/sh", { "-c", "sleep 1 & exit 0" } }, std::chrono::seconds(5));
    ASSERT_TRUE(quick && *quick);
    EXPECT_TRUE((*quick)->success);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));

    auto running = spawn_watched({ "/bin/sh", { "-c", "sleep 1" } }, std::chrono::milliseconds(100));
    ASSERT_TRUE(running);
    EXPECT_FALSE(*running);
}

TEST(Spawn, FindsProgramsOnlyThroughAbsoluteEntries)
{
    TempFolder temp;
    write_text(temp / "bin/tool", "#!/bin/sh\n");
    write_text(temp / "plain/tool", "not executable");
    fs::permissions(temp / "bin/tool", fs::perms::owner_all);
    fs::create_directories(temp / "bin/dir");
    auto const bin = (temp / "bin").string();
    auto const plain = (temp / "plain").string();

    // The search passes over plain/tool, which has no execute permission, and the empty entry
    // between the colons, then reaches bin. A folder is no match either, nor is a name with a
    // slash in it.
    EXPECT_EQ(find_program("tool", plain + "::" + bin), temp / "bin/tool");
    EXPECT_EQ(find_program("dir", bin), std::nullopt);
    EXPECT_EQ(find_program("bin/tool", temp.path().string()), std::nullopt);
    // Relative entries are never searched, even when the working folder holds the program.
    auto old = fs::current_path();
    fs::current_path(temp / "bin");
    // Both the "." and the empty entry after the colon would mean the current folder, which holds
    // tool at this point.
    EXPECT_EQ(find_program("tool", ".:"), std::nullopt);
    fs::current_path(old);
}

TEST(Spawn, ADetachedChildMayOutliveVelk)
{
    // A terminal or another window the user opened stays when Velk ends: no parent-death signal.
    TempFolder temp;
    auto out = temp / "signal";
    // The child asks for its own parent-death signal, 0 meaning none. It writes under a .tmp name
    // and renames, so the polled file never appears half written.
    ASSERT_TRUE(spawn_detached({ "/usr/bin/python3",
        { "-c", "import ctypes, sys; v = ctypes.c_int(); ctypes.CDLL(None).prctl(2, ctypes.byref(v)); "
                "open(sys.argv[1] + '.tmp', 'w').write(str(v.value)); import os; os.rename(sys.argv[1] + '.tmp', sys.argv[1])",
            out.string() } }));
    EXPECT_EQ(wait_for(out), "0");
}
