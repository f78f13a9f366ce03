#include "app/run.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> worker_running = false;

// Destroyed with the other statics when the process exits through exit(); a thread still using
// statics at that point is how a process crashes on its way out.
struct StaticInUse {
    ~StaticInUse()
    {
        if (worker_running) {
            std::fputs("statics destroyed under a running thread\n", stderr);
            std::_Exit(3);
        }
    }
} static_in_use;

// A stand-in for the window shell: each stage fails with the given text, or succeeds.
class FakeShell final : public velk::Shell {
public:
    std::string build_error;
    std::string create_error;
    bool leave_worker_running { false };

    std::expected<void, std::string> build(velk::ShellSetup const&) override
    {
        if (!build_error.empty())
            return std::unexpected(build_error);
        return {};
    }
    std::expected<void, std::string> create_windows() override
    {
        if (!create_error.empty())
            return std::unexpected(create_error);
        return {};
    }
    void run_loop() override
    {
        if (!leave_worker_running)
            return;
        // Like a watcher or a command still at work when the window closes.
        worker_running = true;
        std::thread([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }).detach();
    }
};

// What a run printed, checked against `pattern`. Built with AddressSanitizer, a thread whose stack the sanitizer
// never registered and that leaves through a no-return call makes it print a warning of its own into the same
// output (a known false report, google/sanitizers#189): that is left out.
testing::Matcher<std::string const&> printed(std::string const& pattern)
{
    auto const without_sanitizer_notes = [](std::string text) {
        constexpr std::string_view warning = "WARNING: ASan is ignoring requested __asan_handle_no_return";
        constexpr std::string_view last_line = "sanitizers/issues/189\n";
        for (auto at = text.find(warning); at != std::string::npos; at = text.find(warning)) {
            auto const line_start = text.rfind('\n', at);
            auto const from = line_start == std::string::npos ? 0 : line_start + 1;
            auto end = text.find(last_line, at);
            end = end == std::string::npos ? text.size() : end + last_line.size();
            if (end < text.size() && text[end] == '\n')
                ++end;
            text.erase(from, end - from);
        }
        return text;
    };
    return testing::ResultOf(without_sanitizer_notes, testing::ContainsRegex(pattern));
}

unsigned char const fake_brotli[] = { 0x0b, 0x00, 0x80 };
velk::EmbeddedAsset const one_asset[] = { { "index.html", fake_brotli, 0 } };

class RunTest : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        data_home = std::filesystem::temp_directory_path() / ("velk-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data_home);
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(data_home); }

    [[noreturn]] static void run(FakeShell& shell, std::span<velk::EmbeddedAsset const> assets)
    {
        char name[] = "velk";
        char* argv[] = { name, nullptr };
        velk::run(1, argv, shell, assets);
    }

    std::filesystem::path data_home;
};

TEST_F(RunTest, SaysWhyStartUpFailed)
{
    struct Row {
        char const* name;
        std::string build_error;
        std::string create_error;
        bool no_assets;
        int status;
        char const* text;
    };
    for (auto const& row : {
             Row { "configuration", "", "", true, 101, "^velk: the generated configuration could not be built: [^\n]*\n$" },
             Row { "shell", "cannot open display: :9", "", false, 1, "^error while running velk: cannot open display: :9\n$" },
             Row { "window", "", "no window", false, 1, "^Failed to setup app: no window\n$" },
         }) {
        SCOPED_TRACE(row.name);
        FakeShell shell;
        shell.build_error = row.build_error;
        shell.create_error = row.create_error;
        auto assets = row.no_assets ? std::span<velk::EmbeddedAsset const> {} : std::span(one_asset);
        EXPECT_EXIT(run(shell, assets), testing::ExitedWithCode(row.status), printed(row.text));
    }
}

TEST_F(RunTest, EndsCleanlyWhileThreadsAreStillAtWork)
{
    FakeShell shell;
    shell.leave_worker_running = true;
    EXPECT_EXIT(run(shell, one_asset), testing::ExitedWithCode(0), printed("^$"));
}

}
