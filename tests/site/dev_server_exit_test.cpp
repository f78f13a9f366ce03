#include "lib/app_context.hpp"
#include "platform/child_process.hpp"
#include "shell/run_events.hpp"
#include "site/dev_server.hpp"
#include "site/dev_server_state.hpp"
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A package manager whose `--version` hangs for a while, on the inherited PATH before anything in this
// test program works out the tool PATH.
std::filesystem::path const& hanging_tools()
{
    static velk::test::TempFolder folder;
    static bool const ready = [] {
        velk::test::write_text(folder / "pnpm", "#!/bin/sh\nsleep 3\nexit 1\n");
        std::filesystem::permissions(folder / "pnpm", std::filesystem::perms::owner_all);
        ::setenv("PATH", (folder.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
        return true;
    }();
    (void)ready;
    return folder.path();
}

auto const hanging_tools_on_path = hanging_tools();

// Starts `sleep` as the leader of its own process group, the way a dev server is started.
pid_t start_group_leader()
{
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
}

TEST(DevServerAtExit, ExitHookSendsSigtermToTheRecordedGroup)
{
    // Become the reaper of orphans, so the dev server that outlives its parent is ours to wait for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    pid_t app = ::fork();
    if (app == 0) {
        pid_t server = start_group_leader();
        velk::site::DEV_PGID = server;
        std::atexit(velk::site::kill_dev_group_at_exit);
        ::write(channel[1], &server, sizeof server);
        std::exit(0);
    }
    ::close(channel[1]);
    pid_t server = 0;
    ASSERT_EQ(::read(channel[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(app, &status, 0), app);
    EXPECT_TRUE(WIFEXITED(status));

    ASSERT_EQ(::waitpid(server, &status, 0), server);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(DevServerAtExit, ExitEventsStopTheServerOnce)
{
    velk::AppContext app;
    auto started = velk::platform::start_child(
        { .program = "/bin/sleep", .arguments = { "30" }, .group = velk::platform::ProcessGroup::Own });
    ASSERT_TRUE(started);
    pid_t server = started->pid();
    velk::site::DEV_PGID = server;
    app.dev_server->child = velk::site::DevChild { .root = "/site", .child = std::move(*started) };

    velk::shell::on_run_event(app, velk::shell::RunEvent::ExitRequested);
    EXPECT_FALSE(app.dev_server->child.has_value());
    EXPECT_EQ(velk::site::DEV_PGID.load(), 0);
    EXPECT_EQ(::kill(server, 0), -1) << "the dev server should be gone";

    // Exit finds nothing left to stop.
    velk::shell::on_run_event(app, velk::shell::RunEvent::Exit);
    EXPECT_FALSE(app.dev_server->child.has_value());
}

}

TEST(DevServerAtExit, QuittingDoesNotWaitForAStartProbingAHungPackageManager)
{
    velk::test::TempFolder site;
    std::filesystem::create_directories(site / "node_modules");
    velk::vault::set_scope({ site.path(), std::nullopt });
    velk::AppContext app;
    auto probing = std::async(std::launch::async, [&] {
        return velk::site::start_dev_server(*app.dev_server, app.dev_log, site.path().string(), "pnpm");
    });
    // Let the start reach its probe.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(probing.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the fake pnpm should still be answering --version";
    auto began = std::chrono::steady_clock::now();
    velk::shell::on_run_event(app, velk::shell::RunEvent::ExitRequested);
    velk::shell::on_run_event(app, velk::shell::RunEvent::Exit);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
    EXPECT_FALSE(probing.get());
    velk::vault::clear_scope();
}
