#include "fake_package_manager.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "theme_update/run_step.hpp"
#include "vault/scope.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

using namespace velk::theme_update;
using velk::test::read_text;
using velk::test::ScopedEnv;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

auto const tools_on_path = velk::test::fake_package_managers();

class RunStep : public testing::Test {
protected:
    // The scope is shared state outside the fixture: without it the site would not count as the
    // open project, and left set it would reach into later tests.
    void SetUp() override { velk::vault::set_scope({ site, std::nullopt }); }
    void TearDown() override { velk::vault::clear_scope(); }

    // Must stay above `site`, whose initialiser reads temp.path(); members are initialised in
    // declaration order.
    TempFolder temp;
    fs::path site = temp.path();
    // The CI service sets CI itself; the step must be the one setting it.
    ScopedEnv ci { "CI", nullptr };
    // Set on purpose, so that CLAUDECODE=unset in the record shows the step takes it out of the
    // tool's environment.
    ScopedEnv agent { "CLAUDECODE", "1" };
};

}

TEST_F(RunStep, EachManagerAndStepGetsItsArgumentsAndEnvironment)
{
    struct Row {
        char const* pm;
        char const* step;
        char const* call;
        char const* ci;
    };
    // Only a build gets CI=true; an install runs with it unset. Only pnpm's install carries an
    // extra flag.
    Row const rows[] = {
        { "pnpm", "install", "pnpm install --config.confirm-modules-purge=false", "unset" },
        { "yarn", "install", "yarn install", "unset" },
        { "bun", "install", "bun install", "unset" },
        { "pnpm", "build", "pnpm run build", "true" },
        { "bun", "build", "bun run build", "true" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(std::string(row.pm) + " " + row.step);
        // Without this, a row whose tool never started could pass on the record of the row before.
        fs::remove(site / "pm-call.txt");
        auto ran = run_step(site.string(), row.pm, row.step);
        ASSERT_TRUE(ran) << ran.error();
        EXPECT_EQ(*ran, "");
        EXPECT_EQ(read_text(site / "pm-call.txt"),
            std::string(row.call) + "\nCI=" + row.ci + "\nCLAUDECODE=unset\nCOREPACK_ENABLE_DOWNLOAD_PROMPT=0\nstdin=none\n");
    }
}

TEST_F(RunStep, RefusesWhatItCannotRun)
{
    struct Row {
        std::string root;
        char const* pm;
        char const* step;
        char const* error;
    };
    // Each row has a single thing wrong, so its error can come from one check only.
    Row const rows[] = {
        { site.string(), "npx", "install", "unsupported package manager" },
        { site.string(), "pnpm", "dev", "unknown step" },
        { site.string(), "pnpm", "", "unknown step" },
        { "/", "pnpm", "install", "That location is outside the open project." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(std::string(row.pm) + " " + row.step);
        auto ran = run_step(row.root, row.pm, row.step);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error(), row.error);
        // A refusal has to come before the tool is started, so no record may exist.
        EXPECT_FALSE(fs::exists(site / "pm-call.txt"));
    }
}

// The step's output: the last three lines when it works, the last fifteen when it fails, blank lines and
// terminal colours left out, both streams read.
TEST_F(RunStep, AnswersWithTheLastLinesOfItsOutput)
{
    // Prints 21 lines that are not blank: twenty coloured ones on stdout and one on stderr. The
    // file "fail" changes the exit status alone, so both runs have the same output to cut.
    write_text(site / "fake-pm.sh",
        "i=1; while [ $i -le 20 ]; do printf '\\033[32mline %s\\033[0m  \\n\\n' $i; i=$((i+1)); done\n"
        "echo 'last words' >&2\n"
        "[ -f fail ] && exit 3; exit 0\n");
    auto ran = run_step(site.string(), "yarn", "build");
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, "line 19\nline 20\nlast words");

    write_text(site / "fail", "");
    ran = run_step(site.string(), "yarn", "build");
    ASSERT_FALSE(ran);
    std::string expected;
    for (int i = 7; i <= 20; ++i)
        expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(ran.error(), expected + "last words");
}

// A real npm running the offline fixture's build script, which prints twenty lines and passes or fails.
TEST_F(RunStep, RunsARealNpmBuild)
{
    fs::copy(VELK_SOURCE_DIR "/tests/theme_update/fixtures/npm-build", site, fs::copy_options::recursive);
    auto ran = run_step(site.string(), "npm", "build");
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, "build line 18\nbuild line 19\nbuild line 20");

    write_text(site / "fail-build", "");
    ran = run_step(site.string(), "npm", "build");
    ASSERT_FALSE(ran);
    std::string expected;
    // Twenty lines less fifteen leaves 6 as the first. The newline goes before each line but the
    // first, since the answer ends without one.
    for (int i = 6; i <= 20; ++i)
        expected += (i > 6 ? "\n" : "") + ("build line " + std::to_string(i));
    EXPECT_EQ(ran.error(), expected);
}

// A step that hangs is stopped at its time limit with everything it started.
TEST_F(RunStep, AHangingInstallIsStoppedWithItsChildren)
{
    // The shell starts a child of its own and notes its pid; stopping just the shell would leave
    // that sleep running.
    write_text(site / "fake-pm.sh", "echo resolving\nsleep 30 &\necho $! > sleeper.pid\nwait\n");
    auto const started = std::chrono::steady_clock::now();
    auto ran = run_step(site.string(), "pnpm", "install", std::chrono::milliseconds(700));
    // The bound lies between the 700 ms limit and the child's 30 seconds, so a step that waits for
    // the child to finish fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "resolving\n`pnpm install` ran too long and was stopped.");
    EXPECT_FALSE(velk::test::still_running(std::stoi(read_text(site / "sleeper.pid"))))
        << "the install's own child still runs";
}
