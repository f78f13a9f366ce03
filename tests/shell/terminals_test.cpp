/*
 * Starts terminals through open_terminal, with shell scripts in a temporary folder playing the
 * installed programs. Each script logs its arguments and working folder, and the tests compare
 * that log with what the terminal should have been told. The search path is passed in and names
 * only test folders, so terminals installed on the machine stay out of it.
 */
#include "shell/terminals.hpp"
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"

#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <thread>

using namespace velk::shell;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// An open project and a folder of fake terminals that record how they were started.
class Terminals : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(vault / "notes");
        write_text(vault / "post.md", "# Post\n");
        velk::vault::set_scope({ vault, std::nullopt });
    }
    void TearDown() override { velk::vault::clear_scope(); }

    // A terminal that writes its arguments and working folder to `{name}.log`, then runs `then`.
    void fake(std::string const& name, std::string const& then = "exit 0")
    {
        auto script = bin / name;
        // printf repeats its format for each argument, giving one line per argument and the
        // working folder last. With no arguments only the cwd line is left, which is what the
        // xterm row expects.
        write_text(script, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" \"cwd=$(pwd)\" > '{}'\n{}\n",
                               (temp / (name + ".log")).string(), then));
        fs::permissions(script, fs::perms::owner_all);
    }

    // What a fake terminal recorded; waits for it, since a terminal still running is left to itself.
    std::string log_of(std::string const& name)
    {
        auto log = temp / (name + ".log");
        // Gives up after 200 rounds of 10 ms, about two seconds.
        for (int i = 0; i < 200 && !fs::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return read_text(log);
    }

    // The relative entry comes first and holds no fakes, so the lookup has to get past it to reach
    // bin.
    std::string search_path() const { return "relative/bin:" + bin.string(); }

    // Must stay ahead of vault and bin, which are built from it in declaration order.
    TempFolder temp;
    fs::path vault = temp / "site";
    fs::path bin = temp / "bin";
};

}

TEST_F(Terminals, ANamedTerminalIsTheOnlyOneTriedAndStartsInTheFolder)
{
    fake("gnome-terminal");
    fake("kitty");
    auto folder = (vault / "notes").string();
    // The name is trimmed, matched without regard to case and stripped of ".desktop", and the
    // result is the plain id "kitty".
    EXPECT_EQ(open_terminal(folder, " Kitty.DESKTOP ", search_path()), "kitty");
    EXPECT_EQ(log_of("kitty"), fmt::format("--directory\n{}\ncwd={}\n", folder, folder));
    // gnome-terminal is installed and comes earlier in the table, so a missing log shows that
    // naming a terminal bypasses the order.
    EXPECT_FALSE(fs::exists(temp / "gnome-terminal.log"));
}

TEST_F(Terminals, EachTerminalIsToldTheFolderItsOwnWay)
{
    struct Row {
        std::string id;
        std::string arguments;
    };
    auto folder = (vault / "notes").string();
    // xterm gets no folder argument and depends on the working folder alone. The cwd line is
    // checked for every row, so the others must start there as well.
    std::vector<Row> const rows {
        { "gnome-terminal", "--working-directory=" + folder + "\n" },
        { "konsole", "--workdir\n" + folder + "\n" },
        { "wezterm", "start\n--cwd\n" + folder + "\n" },
        { "xterm", "" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.id);
        fake(row.id);
        EXPECT_EQ(open_terminal(folder, row.id, search_path()), row.id);
        EXPECT_EQ(log_of(row.id), row.arguments + "cwd=" + folder + "\n");
    }
}

TEST_F(Terminals, WithoutANameTheTableIsTriedInOrderPastFailures)
{
    // This terminal starts but exits with 1, which counts as a failure. The entries between it and
    // foot are not installed and are passed over.
    fake("gnome-terminal", "echo 'cannot open display' >&2; exit 1");
    fake("foot");
    EXPECT_EQ(open_terminal(vault.string(), std::nullopt, search_path()), "foot");
    EXPECT_EQ(log_of("foot"), fmt::format("--working-directory={}\ncwd={}\n", vault.string(), vault.string()));
    EXPECT_FALSE(fs::exists(temp / "kitty.log"));
}

TEST_F(Terminals, ATerminalStillRunningAfterTheWatchHasOpened)
{
    fake("konsole", "sleep 1");
    // A blank name is treated like no name at all, not as an unknown terminal.
    EXPECT_EQ(open_terminal(vault.string(), "  ", search_path()), "konsole");
}

TEST_F(Terminals, Failures)
{
    auto const ids = "gnome-terminal, konsole, xfce4-terminal, kitty, alacritty, wezterm, foot, xterm";
    // The message quotes the name trimmed but in the case it was given, and lists the ids in table
    // order.
    EXPECT_EQ(open_terminal(vault.string(), " iTerm ", search_path()),
        std::unexpected(fmt::format("\"iTerm\" is not a terminal Velk can open. Use one of: {}.", ids)));
    EXPECT_EQ(open_terminal((vault / "post.md").string(), std::nullopt, search_path()),
        std::unexpected(std::string("not a directory")));
    // The parent of the vault is a real folder, so it passes the directory check and is refused
    // for lying outside the project.
    EXPECT_EQ(open_terminal(temp.path().string(), std::nullopt, search_path()),
        std::unexpected(std::string("That location is outside the open project.")));

    // Nothing is installed here, so the error kept is that of the last entry tried, xterm.
    EXPECT_EQ(open_terminal(vault.string(), std::nullopt, search_path()),
        std::unexpected(std::string("could not open a terminal (xterm: No such file or directory (os error 2))")));
    // What an installed terminal said outranks the missing ones after it.
    fake("kitty", "echo '  no display  ' >&2; exit 1");
    // The text comes from the script's standard error with the blanks around it trimmed.
    EXPECT_EQ(open_terminal(vault.string(), std::nullopt, search_path()),
        std::unexpected(std::string("could not open a terminal (kitty: no display)")));
}
