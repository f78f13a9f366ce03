/*
 * Sets up a child request's environment in layers: the package-manager form starts from the tool
 * form, so both use the same search path.
 */
#include "site/tool_env.hpp"

#include "site/shell_path.hpp"

namespace velk::site {

void apply_tool_env(platform::ChildRequest& request)
{
    request.set_env.emplace_back("COREPACK_ENABLE_DOWNLOAD_PROMPT", "0");
    request.search_path = shell_path::tool_path();
}

void apply_package_manager_env(platform::ChildRequest& request, bool ci)
{
    // Dropping the input leaves the child no inherited standard input to read.
    request.input.reset();
    apply_tool_env(request);
    for (auto name : AGENT_ENV_VARS)
        request.remove_env.emplace_back(name);
    if (ci)
        request.set_env.emplace_back("CI", "true");
}

}
