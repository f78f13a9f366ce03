/*
 * Runs one package manager step as a child process and keeps its process group in a shared table,
 * so that quitting can stop it. run_step checks everything it can before starting the child; the
 * child's start callback then enters the group in the table. stop_steps_at_exit empties that table
 * from another path of control, which is why the slots are atomics rather than a locked list.
 */
#include "theme_update/run_step.hpp"

#include "files/error_text.hpp"
#include "platform/child_process.hpp"
#include "site/output_text.hpp"
#include "site/package_manager.hpp"
#include "site/tool_env.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <fmt/format.h>

namespace velk::theme_update {

namespace {

// The process groups of the steps running now. The dispatcher's blocking pool bounds how many run at
// once well below the slots; a step that finds none free still runs, only quitting does not stop it.
std::array<std::atomic<pid_t>, 16> running_groups {};

// Swaps `previous` for `group` in the first slot holding `previous`. With 0 as `previous` this
// claims a free slot; with 0 as `group` it gives one back.
void note_group(pid_t previous, pid_t group)
{
    for (auto& slot : running_groups) {
        // A failed exchange overwrites `expected` with the slot's value, so it is set afresh for
        // each slot.
        pid_t expected = previous;
        if (slot.compare_exchange_strong(expected, group))
            return;
    }
}

std::expected<std::vector<std::string>, std::string> step_arguments(std::string const& pm, std::string const& step)
{
    if (step == "install") {
        // pnpm can ask for confirmation before it clears node_modules, and the step has no
        // standard input to answer with.
        if (pm == "pnpm")
            return std::vector<std::string> { "install", "--config.confirm-modules-purge=false" };
        return std::vector<std::string> { "install" };
    }
    if (step == "build")
        return std::vector<std::string> { "run", "build" };
    return std::unexpected("unknown step");
}

}

std::expected<std::string, std::string> run_step(std::string const& root, std::string const& package_manager,
    std::string const& step, std::chrono::milliseconds time_limit)
{
    auto resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    if (!site::is_supported_package_manager(package_manager))
        return std::unexpected("unsupported package manager");
    auto arguments = step_arguments(package_manager, step);
    if (!arguments)
        return std::unexpected(arguments.error());
    if (auto available = site::package_manager_available(package_manager); !available)
        return std::unexpected(available.error());

    // The callback holds a reference to this variable, so it must outlive the run. It remembers
    // the last id reported, which lets a later report find this step's own slot.
    pid_t group = 0;
    platform::ChildRequest request {
        .program = package_manager,
        .arguments = std::move(*arguments),
        .working_dir = *resolved,
        .group = platform::ProcessGroup::Own,
        .time_limit = time_limit,
        .started = [&group](pid_t pid) {
            note_group(group, pid);
            group = pid;
        },
    };
    site::apply_package_manager_env(request, step == "build");
    auto ran = platform::run_child(request);
    if (!ran)
        return std::unexpected(fmt::format("Could not start {}: {}", package_manager, files::system_error_text(ran.error())));

    // Standard error comes last, so its lines are the ones most likely to survive the cut to the
    // last few. The line break between keeps an unfinished output line from merging with the first
    // error line.
    auto lines = site::non_blank_lines(
        site::strip_ansi(text::lossy_utf8(ran->standard_output) + "\n" + text::lossy_utf8(ran->standard_error)));
    // Added after the output, so the sentence is within the last 15 lines, beside 14 of the tool's
    // own.
    if (ran->timed_out)
        lines.push_back(fmt::format("`{} {}` ran too long and was stopped.", package_manager, step));
    if (!ran->status.success())
        return std::unexpected(site::last_lines(lines, 15));
    return site::last_lines(lines, 3);
}

void stop_steps_at_exit()
{
    for (auto& slot : running_groups) {
        // Taking the id out in one exchange means a second call does not signal the same group
        // again. The test for a positive id matters because killpg with 0 would signal Velk's own
        // group.
        pid_t group = slot.exchange(0);
        if (group > 0)
            ::killpg(group, SIGTERM);
    }
}

}
