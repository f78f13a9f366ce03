#include "site/shell_path.hpp"
#include "site/tool_env.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace velk;

TEST(ToolEnv, APackageManagerChildGetsTheToolPathAndNoAgentVariables)
{
    ::setenv("CLAUDECODE", "1", 1);
    ::setenv("REPL_ID", "x", 1);
    ::setenv("COREPACK_ENABLE_DOWNLOAD_PROMPT", "1", 1);
    platform::ChildRequest request { .program = "sh",
        .arguments = { "-c", "echo \"${CLAUDECODE-none}|${REPL_ID-none}|$COREPACK_ENABLE_DOWNLOAD_PROMPT|${CI-none}|$PATH\"" } };
    site::apply_package_manager_env(request, true);
    auto done = platform::run_child(request);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->standard_output, "none|none|0|true|" + site::shell_path::tool_path() + "\n");

    platform::ChildRequest install = request;
    install.set_env.clear();
    install.remove_env.clear();
    site::apply_package_manager_env(install, false);
    auto without_ci = platform::run_child(install);
    ASSERT_TRUE(without_ci);
    EXPECT_EQ(without_ci->standard_output.find("|true|"), std::string::npos);
    ::unsetenv("CLAUDECODE");
    ::unsetenv("REPL_ID");
}
