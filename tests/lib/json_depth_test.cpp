/*
 * Checks the JSON nesting limit in two ways: by calling the parser and the depth counter directly,
 * and by running velk-cmd as a child process with values that are too deep. nested() builds the
 * deep text for both. run_velk_cmd() turns a run into an exit status and its combined output, so a
 * crash there shows as a failed comparison instead of ending the tests.
 */
#include "lib/json_depth.hpp"
#include "support/temp_folder.hpp"

#include <array>
#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// The depth of the result is the number of levels plus the depth of the inner text: 126 levels
// around {"a": {}} make 126 + 2 = 128.
std::string nested(std::size_t levels, std::string_view inner = "1")
{
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

struct Outcome {
    int status { -1 };
    std::string output;
};

// Runs velk-cmd with one command and its argument text, stderr folded into the output.
Outcome run_velk_cmd(std::vector<std::string> const& grants, std::string const& command, std::string const& args)
{
    // Adds the quotes but escapes nothing, so the text must not hold a single quote; the double
    // quotes of JSON pass through the shell unchanged.
    auto quoted = [](std::string const& text) { return "'" + text + "'"; };
    std::string line = VELK_CMD;
    for (auto const& grant : grants)
        line += " --grant " + quoted(grant);
    line += " " + command + " " + quoted(args) + " 2>&1";
    Outcome outcome;
    auto* pipe = ::popen(line.c_str(), "r");
    std::array<char, 4096> buffer;
    while (auto read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), read);
    int raw = ::pclose(pipe);
    // Death by a signal becomes 128 plus its number, as shells report it, so a segmentation fault
    // (11) reads as 139 and can't pass for the expected 1 or 2.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return outcome;
}

std::uintmax_t folder_bytes(fs::path const& folder)
{
    std::uintmax_t total = 0;
    std::error_code error;
    // With an error_code the walk ends instead of throwing, so a folder that does not exist counts
    // as 0 bytes.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file())
            total += it->file_size();
    }
    return total;
}

}

TEST(JsonDepth, ParsingRefusesTextNestedPastTheLimitBeforeBuildingAnything)
{
    // The row cut off deep inside is malformed as well, yet it expects the depth message: the
    // limit is hit before the parser reaches the missing end.
    struct Row {
        std::string name;
        std::string text;
        std::string outcome;
    } const rows[] {
        { "a scalar", "1", "ok" },
        { "at the limit", nested(128), "ok" },
        { "objects at the limit", nested(126, "{\"a\": {}}"), "ok" },
        { "one past the limit", nested(129), "nested more than 128 levels deep" },
        { "objects past the limit", nested(128, "{\"a\": 1}"), "nested more than 128 levels deep" },
        { "a hundred thousand levels", nested(100'000), "nested more than 128 levels deep" },
        { "cut off deep inside", std::string(100'000, '['), "nested more than 128 levels deep" },
        { "cut off", "[[1,", "parse error at line 1, column 5: syntax error while parsing value - unexpected end of "
                             "input; expected '[', '{', or a literal" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = velk::parse_json_within(row.text);
        EXPECT_EQ(parsed ? std::string("ok") : parsed.error(), row.outcome);
    }
}

TEST(JsonDepth, CountsLevelsOnlyUpToOnePastTheLimit)
{
    EXPECT_EQ(velk::json_depth(1), 0u);
    EXPECT_EQ(velk::json_depth(nlohmann::json::array()), 1u);
    EXPECT_EQ(velk::json_depth(*velk::parse_json_within(nested(128))), 128u);
    // With a limit of 5, a value 128 levels deep counts as 6, which is enough to tell that it is
    // too deep.
    EXPECT_EQ(velk::json_depth(*velk::parse_json_within(nested(128)), 5), 6u);
}

// Each command that takes a JSON value: a value deep enough to crash the process or to write a huge file
// is refused, the process ends normally, and nothing grows in the app data folder or the vault.
TEST(JsonDepth, EveryCommandRefusesDeepValuesAndStoresNothing)
{
    velk::test::AppDataHome home;
    velk::test::TempFolder temp;
    auto const vault = (temp / "vault").string();
    write_text(temp / "vault/note.md", "---\ntitle: A\n---\nbody\n");
    struct Row {
        std::string command;
        // The arguments with a `value` argument `levels` deep.
        std::function<std::string(std::size_t levels)> args;
    } const rows[] {
        { "prefs_set", [](auto levels) { return "{\"value\": {\"k\": " + nested(levels - 1) + "}}"; } },
        { "save_recovery_data",
            [&](auto levels) { return "{\"value\": {\"originalPath\": \"" + vault + "/note.md\", \"x\": " + nested(levels - 1) + "}}"; } },
        { "save_crash_report", [](auto levels) { return "{\"value\": {\"stack\": " + nested(levels - 1) + "}}"; } },
        { "write_velk_json",
            [&](auto levels) { return "{\"vault\": \"" + vault + "\", \"relPath\": \".velk/a.json\", \"updates\": {\"k\": " + nested(levels - 1) + "}}"; } },
        { "update_frontmatter_value",
            [&](auto levels) { return "{\"vault\": \"" + vault + "\", \"path\": \"" + vault + "/note.md\", \"key\": \"k\", \"value\": " + nested(levels) + "}"; } },
    };
    // The two depths fail at different stages. The arguments object adds one level around the
    // value, so 129 becomes 130, gets through the argument parser and is refused by the command's
    // own limit of 128; 25,000 fails in the argument parser.
    struct Depth {
        std::size_t levels;
        char const* error;
    } const depths[] {
        { 25'000, "velk-cmd: the arguments of {} are not JSON: nested more than 130 levels deep\n" },
        { 129, "invalid args `{}` for command `{}`: the value is nested more than 128 levels deep\n" },
    };
    for (auto const& row : rows) {
        for (auto const& depth : depths) {
            SCOPED_TRACE(fmt::format("{} at {} levels", row.command, depth.levels));
            auto outcome = run_velk_cmd({ vault }, row.command, row.args(depth.levels));
            auto key = row.command == "write_velk_json" ? "updates" : "value";
            EXPECT_EQ(outcome.status, depth.levels > 1000 ? 2 : 1);
            EXPECT_EQ(outcome.output, depth.levels > 1000 ? fmt::format(fmt::runtime(depth.error), row.command)
                                                          : fmt::format(fmt::runtime(depth.error), key, row.command));
        }
    }
    // The bound leaves room for small files. Written with one level per line and one space of
    // indent per level, 25,000 levels would take over 600 million bytes.
    EXPECT_LT(folder_bytes(home.path()), 64u * 1024);
    EXPECT_EQ(velk::test::read_text(temp / "vault/note.md"), "---\ntitle: A\n---\nbody\n");
    EXPECT_FALSE(fs::exists(temp / "vault/.velk/a.json"));
}
