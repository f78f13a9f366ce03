/*
 * Runs velk-cmd through the shell and compares its exit status and output: 2 with the usage text
 * for a bad option value, 1 when a command fails.
 */
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status { -1 };
    std::string output;
};

// Runs velk-cmd through the shell with stderr folded into the output.
Outcome run_velk_cmd(std::string const& arguments)
{
    auto command = std::string(VELK_CMD) + " " + arguments + " 2>&1";
    Outcome outcome;
    auto* pipe = ::popen(command.c_str(), "r");
    std::array<char, 256> buffer;
    while (auto read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), read);
    int raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return outcome;
}

TEST(VelkCmd, RefusesAnEventTimeThatIsNotSeconds)
{
    // The shell turns '' into an empty argument. A lenient number parser would accept "nan", and
    // would read "3s" as 3.
    for (char const* seconds : { "abc", "-1", "''", "3s", "nan" }) {
        SCOPED_TRACE(seconds);
        auto outcome = run_velk_cmd(std::string("--events ") + seconds + " startup_vault '{}'");
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.output.starts_with("usage: velk-cmd")) << outcome.output;
    }
}

TEST(VelkCmd, RunsCommandsInOrderAndStopsAtTheFirstError)
{
    auto outcome = run_velk_cmd("startup_vault '{}' No_such_command '{}' startup_vault '{}'");
    EXPECT_EQ(outcome.status, 1);
    // The single null is the answer of the first startup_vault; a second one would mean that the
    // command after the failed one had run.
    EXPECT_EQ(outcome.output, "null\nCommand No_such_command not found\n");
}

}
