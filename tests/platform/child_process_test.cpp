#include "platform/child_process.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace velk::platform;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

ChildRequest shell(std::string script)
{
    return { .program = "/bin/sh", .arguments = { "-c", std::move(script) } };
}

// The process-group and session ids of /proc/<pid>/stat, fields 5 and 6.
std::pair<long, long> group_and_session(std::string const& stat)
{
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    long parent = 0, group = 0, session = 0;
    fields >> state >> parent >> group >> session;
    return { group, session };
}

bool group_gone(pid_t group)
{
    for (int i = 0; i < 100; ++i) {
        if (!signal_group(group, 0))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}

TEST(ChildProcess, CapturesBothStreamsAndTheExitStatus)
{
    auto done = run_child(shell("printf 'out\\n'; printf 'err' >&2; exit 3"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "out\n");
    EXPECT_EQ(done->standard_error, "err");
    EXPECT_EQ(done->status.code, 3);
    EXPECT_FALSE(done->status.success());
    EXPECT_FALSE(done->timed_out);

    auto killed = run_child(shell("kill -KILL $$"));
    ASSERT_TRUE(killed);
    EXPECT_EQ(killed->status.code, std::nullopt);
    EXPECT_EQ(killed->status.signal, SIGKILL);
}

TEST(ChildProcess, WritesLargeInputWhileReadingLargeOutput)
{
    // More than a pipe holds in both directions: writing all input before reading would deadlock.
    std::string input(3 * 1024 * 1024, 'x');
    for (std::size_t i = 0; i < input.size(); i += 100)
        input[i] = '\n';
    auto request = ChildRequest { .program = "/bin/cat", .input = input };
    auto done = run_child(request);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->status.success());
    EXPECT_EQ(done->standard_output, input);

    // Beyond the limit the first bytes are kept and the child still runs to its end.
    request.output_limit = 1000;
    auto cut = run_child(request);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->status.success());
    EXPECT_TRUE(cut->truncated);
    EXPECT_EQ(cut->standard_output, input.substr(0, 1000));

    // A child that never reads its input ends normally; our side of the pipe does not kill us.
    auto deaf = run_child({ .program = "/bin/true", .input = input });
    ASSERT_TRUE(deaf);
    EXPECT_TRUE(deaf->status.success());
}

TEST(ChildProcess, LooksToolsUpOnlyThroughTheGivenPath)
{
    TempFolder temp;
    write_text(temp / "site/tool", "#!/bin/sh\necho site\n");
    write_text(temp / "bin/tool", "#!/bin/sh\necho \"bin $PATH\"\n");
    fs::permissions(temp / "site/tool", fs::perms::owner_all);
    fs::permissions(temp / "bin/tool", fs::perms::owner_all);
    auto bin = (temp / "bin").string();

    // The working folder holds a program of that name, and "." is on the path: neither is used.
    ChildRequest request { .program = "tool", .working_dir = temp / "site", .search_path = ".:site:" };
    EXPECT_EQ(run_child(request).error(), std::make_error_code(std::errc::no_such_file_or_directory));

    request.search_path = ".:" + bin;
    auto found = run_child(request);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->standard_output, "bin .:" + bin + "\n") << "the child gets the same PATH";

    EXPECT_EQ(run_child({ .program = "bin/tool", .working_dir = temp.path() }).error(),
        std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(start_child({ .program = "/no/such/program" }).error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(ChildProcess, SetsAndRemovesVariablesOverTheInheritedEnvironment)
{
    ::setenv("VELK_TEST_KEPT", "kept", 1);
    ::setenv("VELK_TEST_GONE", "gone", 1);
    ::setenv("VELK_TEST_SET", "old", 1);
    auto request = shell("echo \"$VELK_TEST_KEPT|${VELK_TEST_GONE-unset}|$VELK_TEST_SET|$LC_ALL\"");
    request.set_env = { { "VELK_TEST_SET", "new" }, { "LC_ALL", "C" } };
    request.remove_env = { "VELK_TEST_GONE" };
    auto done = run_child(request);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "kept|unset|new|C\n");
}

TEST(ChildProcess, AChildGetsOnlyItsStandardStreamsAndTheDefaultSigpipe)
{
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    auto done = run_child(shell("ls /proc/$$/fd; grep SigIgn /proc/$$/status"));
    ::close(leaked);
    ASSERT_TRUE(done);
    std::istringstream lines(done->standard_output);
    std::vector<std::string> fds;
    std::string line;
    while (std::getline(lines, line) && line.find("SigIgn") == std::string::npos)
        fds.push_back(line);
    // The shell's own descriptor for the listing may appear; nothing of ours above the standard three.
    for (auto const& fd : fds)
        EXPECT_TRUE(fd == "0" || fd == "1" || fd == "2" || fd == "3") << done->standard_output;
    auto ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u);
    // Running a child left this process ignoring SIGPIPE.
    struct sigaction current {};
    ::sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

TEST(ChildProcess, OwnGroupAndOwnSession)
{
    struct Case {
        ProcessGroup group;
        bool leads_group;
        bool leads_session;
    };
    for (auto const& [group, leads_group, leads_session] : { Case { ProcessGroup::Inherit, false, false },
             Case { ProcessGroup::Own, true, false }, Case { ProcessGroup::OwnSession, true, true } }) {
        auto request = shell("echo $$; cat /proc/$$/stat");
        request.group = group;
        auto done = run_child(request);
        ASSERT_TRUE(done);
        auto newline = done->standard_output.find('\n');
        long pid = std::stol(done->standard_output.substr(0, newline));
        auto [pgrp, sid] = group_and_session(done->standard_output.substr(newline + 1));
        EXPECT_EQ(pgrp == pid, leads_group) << static_cast<int>(group);
        EXPECT_EQ(sid == pid, leads_session) << static_cast<int>(group);
    }
}

TEST(ChildProcess, TheTimeLimitStopsTheChildAndItsGroup)
{
    auto request = shell("sleep 30 & echo started; wait");
    request.group = ProcessGroup::OwnSession;
    request.time_limit = 300ms;
    auto started = Clock::now();
    auto done = run_child(request);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->timed_out);
    EXPECT_EQ(done->status.signal, SIGTERM);
    EXPECT_EQ(done->standard_output, "started\n");
    // Ended by the polite signal. The stop may still wait out its grace period for the orphaned sleep,
    // whose zombie counts as a member until whoever adopted it collects it.
    EXPECT_LT(Clock::now() - started, 2500ms);
}

TEST(ChildProcess, AGroupThatIgnoresSigtermIsKilledAfterTheGracePeriod)
{
    auto request = shell("trap '' TERM; sh -c \"trap '' TERM; sleep 30\" & echo $!; wait");
    request.group = ProcessGroup::Own;
    auto child = start_child(request);
    ASSERT_TRUE(child);
    // Wait for the grandchild to exist (and to have set its trap) before stopping.
    int out = child->take_stdout();
    char buffer[64] {};
    ASSERT_GT(::read(out, buffer, sizeof buffer - 1), 0);
    ::close(out);
    std::this_thread::sleep_for(100ms);
    pid_t group = child->pid();

    auto began = Clock::now();
    child->stop();
    auto took = Clock::now() - began;
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(child->try_wait()->signal, SIGKILL);
    EXPECT_TRUE(group_gone(group)) << "a process of the group is left";
}

TEST(ChildProcess, AFinishedChildIsNotHeldUpByAProgramItLeftRunning)
{
    auto started = Clock::now();
    auto done = run_child(shell("sleep 5 & echo hi"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "hi\n");
    EXPECT_TRUE(done->status.success());
    EXPECT_LT(Clock::now() - started, 2s);
}

TEST(ChildProcess, GroupCpuTimeCountsEveryBusyMember)
{
    auto request = shell("(while :; do :; done) & while :; do :; done");
    request.group = ProcessGroup::Own;
    request.capture_stdout = request.capture_stderr = false;
    auto child = start_child(request);
    ASSERT_TRUE(child);
    auto first = group_cpu_time(child->pid());
    std::this_thread::sleep_for(600ms);
    auto second = group_cpu_time(child->pid());
    child->stop();
    ASSERT_TRUE(first && second);
    // Two busy processes for 0.6 s: a good part of that even on a busy machine.
    EXPECT_GT(*second - *first, 100ms);

    // A group whose only member has ended and been collected.
    auto quick = start_child({ .program = "/bin/true", .group = ProcessGroup::Own });
    ASSERT_TRUE(quick);
    quick->wait();
    auto empty = group_cpu_time(quick->pid());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0);
}

namespace {

// The parent-death signal of a child that reports its own (PR_GET_PDEATHSIG); -1 when it could not say.
int reported_death_signal(Lifetime lifetime)
{
    auto done = run_child({ .program = "/usr/bin/python3",
        .arguments = { "-c", "import ctypes; v = ctypes.c_int(); ctypes.CDLL(None).prctl(2, ctypes.byref(v)); print(v.value)" },
        .lifetime = lifetime });
    if (!done || !done->status.success())
        return -1;
    return std::stoi(done->standard_output);
}

// True once the thread `tid` of this process has gone entirely: the kernel sends the parent-death signal
// on the way out, after a join has already returned.
bool thread_gone(pid_t tid)
{
    auto const task = "/proc/self/task/" + std::to_string(tid);
    for (int i = 0; i < 500; ++i) {
        if (!fs::exists(task))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}

TEST(ChildProcess, AChildEndsWithVelkUnlessItIsIndependent)
{
    EXPECT_EQ(reported_death_signal(Lifetime::EndsWithVelk), SIGTERM);
    EXPECT_EQ(reported_death_signal(Lifetime::Independent), 0);
}

TEST(ChildProcess, AChildStartedByAWorkerThreadOutlivesTheThread)
{
    std::optional<Child> child;
    pid_t worker = 0;
    std::thread([&] {
        worker = ::gettid();
        auto started = start_child({ .program = "/bin/sleep", .arguments = { "30" }, .capture_stdout = false,
            .capture_stderr = false });
        if (started)
            child = std::move(*started);
    }).join();
    ASSERT_TRUE(child);
    ASSERT_TRUE(thread_gone(worker));
    // A parent-death signal would have been sent by now, when the worker's exit was complete.
    EXPECT_FALSE(child->try_wait()) << "the child ended with the thread that started it";
    child->stop();
}

TEST(ChildProcess, EndingAGroupNowKillsWhatIgnoresSigterm)
{
    struct Case {
        char const* name;
        char const* script;
        bool waits_out_the_grace;
    };
    for (auto const& row : { Case { "ends on SIGTERM", "echo up; exec sleep 30", false },
             Case { "ignores SIGTERM", "trap '' TERM; echo up; while :; do sleep 0.1; done", true } }) {
        SCOPED_TRACE(row.name);
        auto request = shell(row.script);
        request.group = ProcessGroup::Own;
        auto child = start_child(request);
        ASSERT_TRUE(child);
        // The trap is set once the script speaks.
        int out = child->take_stdout();
        char buffer[8] {};
        ASSERT_GT(::read(out, buffer, sizeof buffer), 0);
        ::close(out);
        pid_t group = child->pid();

        auto began = Clock::now();
        end_group_now(group);
        // A killed leader stays a zombie member until collected.
        child->wait();
        EXPECT_TRUE(group_gone(group)) << "a process of the group is left";
        if (row.waits_out_the_grace) {
            EXPECT_GE(Clock::now() - began, 1400ms);
        }
    }
}
