#include "app/ending_signals.hpp"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Stands in for the real way out: the exit status tells which signal ended the process.
extern "C" void end_now(int signal)
{
    ::_exit(100 + signal);
}

// Runs in the death test's child: a first SIGTERM is handed to the loop through the pipe, not acted on.
[[noreturn]] void hand_over_then(int second)
{
    velk::catch_ending_signals(end_now, 30);
    int fd = velk::watch_ending_signals();
    std::raise(SIGTERM);
    unsigned char number = 0;
    if (fd < 0 || ::read(fd, &number, 1) != 1 || number != SIGTERM || velk::ending_signal() != SIGTERM)
        ::_exit(1);
    if (second)
        std::raise(second);
    ::_exit(0);
}

class EndingSignalsTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndingSignalsTest, EndAtOnceWhileNothingWatches)
{
    EXPECT_EXIT({
        velk::catch_ending_signals(end_now, 30);
        std::raise(SIGHUP);
        ::_exit(0);
    }, testing::ExitedWithCode(100 + SIGHUP), "");
}

TEST_F(EndingSignalsTest, HandTheFirstSignalToTheWatcher)
{
    EXPECT_EXIT(hand_over_then(0), testing::ExitedWithCode(0), "");
}

TEST_F(EndingSignalsTest, EndAtOnceOnASecondSignal)
{
    EXPECT_EXIT(hand_over_then(SIGHUP), testing::ExitedWithCode(100 + SIGHUP), "");
}

TEST_F(EndingSignalsTest, EndByTheFirstSignalWhenTheGraceRunsOut)
{
    EXPECT_EXIT({
        velk::catch_ending_signals(end_now, 1);
        (void)velk::watch_ending_signals();
        std::raise(SIGTERM);
        for (;;)
            ::pause();
    }, testing::ExitedWithCode(100 + SIGTERM), "");
}

}
