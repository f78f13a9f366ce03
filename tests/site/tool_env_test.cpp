/*
 * Runs a real `sh` with the environment prepared for package managers and reads the variables back
 * from its output, so the test sees what the child receives. The parent's environment is first
 * given values that have to be removed or overridden.
 */
#include "site/shell_path.hpp"
#include "site/tool_env.hpp"
#include "support/scoped_env.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace velk;

TEST(ToolEnv, APackageManagerChildGetsTheToolPathAndNoAgentVariables)
{
    test::ScopedEnv claude { "CLAUDECODE", "1" };
    test::ScopedEnv repl { "REPL_ID", "x" };
    test::ScopedEnv corepack { "COREPACK_ENABLE_DOWNLOAD_PROMPT", "1" };
    // CI services set CI themselves; a child not asked for it must not get it from the test's own run.
    test::ScopedEnv ci { "CI", nullptr };
    // `${NAME-none}` prints "none" only for an unset variable, so one that was merely emptied
    // would fail the comparison.
    platform::ChildRequest request { .program = "sh",
        .arguments = { "-c", "echo \"${CLAUDECODE-none}|${REPL_ID-none}|$COREPACK_ENABLE_DOWNLOAD_PROMPT|${CI-none}|$PATH\"" } };
    site::apply_package_manager_env(request, true);
    auto done = platform::run_child(request);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "none|none|0|true|" + site::shell_path::tool_path() + "\n");

    // The copy still carries the changes made for the first run, so both lists are cleared;
    // otherwise its CI value would reach this child too.
    platform::ChildRequest install = request;
    install.set_env.clear();
    install.remove_env.clear();
    site::apply_package_manager_env(install, false);
    auto without_ci = platform::run_child(install);
    ASSERT_TRUE(without_ci);
    EXPECT_EQ(without_ci->standard_output.find("|true|"), std::string::npos);
}
