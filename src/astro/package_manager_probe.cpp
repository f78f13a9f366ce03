#include "astro/package_manager_probe.hpp"

#include "platform/child_process.hpp"
#include "site/tool_env.hpp"

namespace velk::astro {

bool package_manager_answers(std::string_view package_manager)
{
    platform::ChildRequest request {
        .program = std::string(package_manager),
        .arguments = { "--version" },
        .capture_stdout = false,
        .capture_stderr = false,
        // Project detection runs on the caller's thread: a tool that never answers must not hold it.
        .time_limit = std::chrono::seconds(10),
    };
    site::apply_tool_env(request);
    auto const finished = platform::run_child(request);
    return finished && finished->status.success();
}

}
