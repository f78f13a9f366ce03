#include "site/git_watch.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velk::site {
namespace {

using namespace std::chrono_literals;

TEST(GroupWasBusy, BytesOrATenthOfTheProcessorCountAsWork)
{
    long const hz = ::sysconf(_SC_CLK_TCK);
    struct Row {
        GroupActivity before;
        GroupActivity after;
        std::chrono::milliseconds elapsed;
        bool busy;
    };
    for (auto row : std::vector<Row> {
             { { 10, 100 }, { 10, 100 }, 500ms, false },
             { { 10, 100 }, { 10, 101 }, 500ms, true },
             // A timer's wake-up now and then: a tick in a second.
             { { 10, 100 }, { 11, 100 }, 1000ms, false },
             { { 10, 100 }, { static_cast<std::uint64_t>(10 + hz / 10), 100 }, 1000ms, true },
             { { 10, 100 }, { static_cast<std::uint64_t>(10 + hz), 100 }, 1000ms, true },
             // A child that ended took its ticks with it.
             { { 50, 100 }, { 20, 100 }, 500ms, false },
         }) {
        EXPECT_EQ(group_was_busy(row.before, row.after, row.elapsed), row.busy)
            << row.before.cpu_ticks << "->" << row.after.cpu_ticks << " " << row.before.bytes << "->"
            << row.after.bytes;
    }
}

// A process in a group of its own that does nothing but wake up for its timers, as a network helper waiting
// on a silent remote does: 3 ms of processor time in every 100 ms, however loaded the machine is.
pid_t start_idle_waker()
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char const* argv[] = { "python3", "-c", "import time\n"
                                           "while True:\n"
                                           "    t = time.process_time() + 0.003\n"
                                           "    while time.process_time() < t: pass\n"
                                           "    time.sleep(0.097)\n", nullptr };
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, "python3", nullptr, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    return failed ? 0 : pid;
}

TEST(GitWatch, AGroupThatOnlyWakesForItsTimersStalls)
{
    pid_t waker = start_idle_waker();
    ASSERT_GT(waker, 0);
    auto const limit = 1s;
    GitWatch watch(std::chrono::duration_cast<std::chrono::milliseconds>(limit), std::nullopt);
    watch.started(waker);
    auto const started = std::chrono::steady_clock::now();
    bool stopped = false;
    // Starting python is work of its own; after that only the wake-ups remain.
    while (!stopped && std::chrono::steady_clock::now() - started < 30s) {
        stopped = watch.poll();
        std::this_thread::sleep_for(50ms);
    }
    watch.started(0);
    ::kill(waker, SIGKILL);
    ::waitpid(waker, nullptr, 0);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(watch.reason(), GitStop::Stalled);
}

}
}
