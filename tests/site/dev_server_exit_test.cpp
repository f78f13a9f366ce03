#include "dev_site.hpp"
#include "lib/app_context.hpp"
#include "platform/child_process.hpp"
#include "shell/run_events.hpp"
#include "site/dev_server.hpp"
#include "site/dev_server_state.hpp"
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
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

// The ids of the processes of `group`, read from /proc.
std::vector<pid_t> group_members(pid_t group)
{
    std::vector<pid_t> members;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        auto const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        long parent = 0, member_of = 0;
        fields >> state >> parent >> member_of;
        if (member_of == group)
            members.push_back(std::stoi(name));
    }
    return members;
}

// Waits until `group` has a process running `program` (its name as /proc/PID/comm gives it).
bool group_runs(pid_t group, std::string const& program, std::chrono::seconds limit = std::chrono::seconds(20))
{
    auto const until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        for (pid_t member : group_members(group)) {
            std::ifstream comm("/proc/" + std::to_string(member) + "/comm");
            std::string name;
            if (std::getline(comm, name) && name == program)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// velk-cmd with a dev server of `site` running under it, for `seconds` after the start answered.
struct VelkCmdWithDevServer {
    velk::platform::Child velk_cmd;
    pid_t server { 0 };
};

std::optional<VelkCmdWithDevServer> start_velk_cmd_with_dev_server(std::filesystem::path const& data,
    std::filesystem::path const& site, int seconds)
{
    auto const path_args = nlohmann::json { { "path", site.string() } }.dump();
    auto const start_args = nlohmann::json { { "root", site.string() }, { "packageManager", "npm" } }.dump();
    auto started = velk::platform::start_child({
        .program = VELK_CMD,
        .arguments = { "--grant", site.string(), "--events", std::to_string(seconds), "list_vault", path_args,
            "start_dev_server", start_args },
        .set_env = { { "XDG_DATA_HOME", data.string() } },
        .capture_stderr = false,
    });
    if (!started)
        return std::nullopt;
    // The second answer is the server's process id.
    FILE* out = ::fdopen(started->take_stdout(), "r");
    char line[1 << 16];
    int answers = 0;
    pid_t server = 0;
    while (server == 0 && std::fgets(line, sizeof line, out)) {
        if (std::string_view(line).starts_with("event "))
            continue;
        if (++answers == 2)
            server = std::atoi(line);
    }
    // Read on (and drop) until velk-cmd ends, so it never blocks on a full pipe.
    std::thread([out] {
        char rest[4096];
        while (std::fgets(rest, sizeof rest, out)) { }
        std::fclose(out);
    }).detach();
    if (server <= 0)
        return std::nullopt;
    return VelkCmdWithDevServer { std::move(*started), server };
}

}

// A script that ignores SIGTERM does not outlive Velk: the exit hook follows its SIGTERM with SIGKILL.
TEST(DevServerAtExit, ExitHookEndsTheRecordedGroupEvenWhenItIgnoresSigterm)
{
    struct Case {
        char const* name;
        char const* script;
    };
    for (auto const& row : { Case { "ends on SIGTERM", "echo up; exec sleep 30" },
             Case { "ignores SIGTERM", "trap '' TERM; echo up; while :; do sleep 0.1; done" } }) {
        SCOPED_TRACE(row.name);
        auto server = velk::platform::start_child({ .program = "/bin/sh", .arguments = { "-c", row.script },
            .group = velk::platform::ProcessGroup::Own, .capture_stderr = false });
        ASSERT_TRUE(server);
        int out = server->take_stdout();
        char said[8] {};
        ASSERT_GT(::read(out, said, sizeof said), 0);
        ::close(out);
        velk::site::DEV_PGID = server->pid();

        velk::site::kill_dev_group_at_exit();
        EXPECT_EQ(velk::site::DEV_PGID.load(), 0);
        // A killed leader stays a zombie member until collected.
        for (int i = 0; i < 100 && !server->try_wait(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(velk::test::group_ends(server->pid())) << "a process of the dev server's group is left";
        velk::platform::signal_group(server->pid(), SIGKILL);
    }
}

// However velk-cmd ends, killed outright or at the end of its events, the dev server it started (npm, the
// shell of the dev script, and what that runs) ends with it, one that ignores SIGTERM included.
TEST(DevServerAtExit, TheDevServerEndsWithVelkCmd)
{
    struct Case {
        char const* name;
        char const* script;
        bool kill_velk_cmd;
    };
    for (auto const& row : { Case { "killed outright", "echo up\nsleep 600\n", true },
             Case { "killed outright, the script ignoring SIGTERM", "trap '' TERM\necho up\nsleep 600\n", true },
             Case { "ending on its own", "echo up\nsleep 600\n", false } }) {
        SCOPED_TRACE(row.name);
        velk::test::DevSite site;
        auto const folder = site.fake_site(row.script);
        // Ending on its own, velk-cmd lives long enough for npm to reach the script on a busy machine.
        auto run = start_velk_cmd_with_dev_server(site.temp / "data", folder, row.kill_velk_cmd ? 600 : 8);
        ASSERT_TRUE(run) << "velk-cmd did not start the dev server";
        ASSERT_TRUE(group_runs(run->server, "sleep")) << "the dev script never ran";

        if (row.kill_velk_cmd)
            ::kill(run->velk_cmd.pid(), SIGKILL);
        run->velk_cmd.wait();
        EXPECT_TRUE(velk::test::group_ends(run->server, std::chrono::seconds(10)))
            << "a process of the dev server's group is left";
        // Whatever the test fails on, nothing of the group outlives it.
        velk::platform::signal_group(run->server, SIGKILL);
    }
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
