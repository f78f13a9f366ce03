/*
 * Exercises the commands that reach out to the operating system, some as plain functions and some
 * by name through a Dispatcher. Refusals are compared by their exact message. The window test puts
 * a logging script in place of the executable, which shows what was started and with which
 * arguments. The startup test must call bind_os_commands before it invokes anything, and later
 * changes the arguments in the AppContext the dispatcher was built on.
 */
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "shell/os_command_bindings.hpp"
#include "shell/os_commands.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "vault/grants.hpp"

#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <thread>

using namespace velk::shell;
using velk::test::read_text;
using velk::test::ScopedEnv;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;
using nlohmann::json;

TEST(OpenUrl, RefusesEveryAddressButHttpBeforeLaunchingAnything)
{
    // Leading blanks and a scheme in capitals do not change the verdict, as the third row shows.
    // Text that is no address at all gets a message of its own.
    struct Row {
        char const* url;
        char const* message;
    } const rows[] {
        { "file:///etc/passwd", "only http(s) URLs are allowed" },
        { "javascript:alert(1)", "only http(s) URLs are allowed" },
        { "  FILE:///home/me/run.sh", "only http(s) URLs are allowed" },
        { "not a url", "not a valid URL" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(open_url(row.url), std::unexpected(std::string(row.message)));
    }
}

TEST(OpenNewInstance, StartsTheExecutableWithAFolderOnlyWhenItWasPicked)
{
    velk::test::AppDataHome home;
    TempFolder temp;
    auto log = temp / "started.log";
    auto executable = temp / "velk";
    // A bar follows each argument, so blanks inside one stay visible. The closing echo ends the
    // line, and that newline tells the test that the log is complete.
    write_text(executable, fmt::format("#!/bin/sh\nprintf '%s|' \"$@\" >> '{}'\necho >> '{}'\n", log.string(), log.string()));
    fs::permissions(executable, fs::perms::owner_all);
    fs::create_directories(temp / "picked/sub");
    fs::create_directories(temp / "never");
    // The grant is for picked, while the call below sends picked/sub: a folder inside a granted
    // one is accepted too.
    velk::vault::grant_folder(temp / "picked");

    EXPECT_EQ(open_new_window(executable, (temp / "never").string()),
        std::unexpected(std::string("Velk can only open a folder you picked.")));
    auto sent = " " + (temp / "picked/sub").string() + " ";
    ASSERT_TRUE(open_new_window(executable, sent));
    for (int i = 0; i < 300 && read_text(log).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only the second call started anything, and it passed the folder as sent.
    EXPECT_EQ(read_text(log), "--new-window|--vault|" + sent + "|\n");

    EXPECT_EQ(open_new_window(temp / "missing", std::nullopt),
        std::unexpected(std::string("Could not open another Velk: No such file or directory (os error 2)")));
}

TEST(StartupVault, TheEnvironmentWinsOverTheArguments)
{
    velk::AppContext app;
    app.arguments = { "--vault", "/from/args" };
    velk::Dispatcher dispatcher(app, 1, 1);
    bind_os_commands(dispatcher);
    {
        // The blanks around the value are trimmed from the answer.
        ScopedEnv env("VELK_OPEN_VAULT", " /from/env ");
        EXPECT_EQ(dispatcher.invoke_and_wait("startup_vault", json::object()), json("/from/env"));
    }
    ScopedEnv env("VELK_OPEN_VAULT", nullptr);
    EXPECT_EQ(dispatcher.invoke_and_wait("startup_vault", json::object()), json("/from/args"));
    // The first --vault form decides even when its value is empty: "--vault=" gives null, and the
    // pair after it is not used.
    app.arguments = { "--vault=", "--vault", "/later" };
    EXPECT_EQ(dispatcher.invoke_and_wait("startup_vault", json::object()), json(nullptr));
    EXPECT_EQ(dispatcher.invoke_and_wait("can_self_update", json::object()), json(false));
}
