/*
 * Checks how the startup folder is chosen from an environment value and the argument list, and how
 * the window and automation flags are recognised. Both inputs are passed in as parameters, so the
 * tests leave the process environment alone.
 */
#include "shell/start_options.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(StartOptions, FindsTheStartupFolder)
{
    // A null env stands for a variable that is not set, and nullopt for no startup folder.
    struct Row {
        char const* name;
        char const* env;
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    // Values are trimmed before they are judged: " /env/site " wins as "/env/site", while "   "
    // counts as absent and lets the option decide. The search ends at the first --vault, so
    // "--vault=" gives no folder even with a full option after it.
    std::vector<Row> rows {
        { "nothing", nullptr, {}, std::nullopt },
        { "option and value", nullptr, { "--vault", "/sites/blog" }, "/sites/blog" },
        { "joined value", nullptr, { "--vault=/sites/blog" }, "/sites/blog" },
        { "value trimmed", nullptr, { "--vault", "  /sites/blog \n" }, "/sites/blog" },
        { "blank environment falls back", "   ", { "--vault", "/sites/blog" }, "/sites/blog" },
        { "environment wins", " /env/site ", { "--vault", "/sites/blog" }, "/env/site" },
        { "environment that is not UTF-8 falls back", "/env/\xff", { "--vault", "/sites/blog" }, "/sites/blog" },
        { "first option decides, even empty", nullptr, { "--vault=", "--vault", "/sites/blog" }, std::nullopt },
        { "option as the last argument", nullptr, { "--new-window", "--vault" }, std::nullopt },
        { "look-alike options are not the option", nullptr, { "--vaults", "/x", "--vault", "/y" }, "/y" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velk::shell::startup_vault_path(row.env, row.arguments), row.expected);
    }
}

TEST(StartOptions, RecognisesWindowAndAutomationFlags)
{
    std::vector<std::string> arguments { "--vault", "/x", "--new-window" };
    EXPECT_TRUE(velk::shell::is_additional_window(arguments));
    EXPECT_FALSE(velk::shell::automation_enabled(arguments));
    arguments.push_back("--automation");
    EXPECT_TRUE(velk::shell::automation_enabled(arguments));
    // The flag must match the whole argument, so a joined value makes it something else.
    EXPECT_FALSE(velk::shell::is_additional_window(std::vector<std::string> { "--new-window=1" }));
}

}
