#pragma once

#include <chrono>
#include <expected>
#include <string>

// The site's package manager installing dependencies or building the site after a theme update's files
// are written, one step per call.
namespace velk::theme_update {

// A step still running after this long is stopped with everything it started, as a hung dev server is.
inline constexpr std::chrono::minutes step_time_limit { 20 };

// Runs "install" or "build" with `package_manager` ("pnpm", "npm", "yarn" or "bun") in the site at `root`
// (through the open-project gate), in its own process group, with the tool environment, no standard input,
// the agent variables removed and, for the build, CI=true. Success is the last 3 non-blank output lines;
// a failing step fails with its last 15, a step stopped at `time_limit` with those and a
// sentence saying so.
std::expected<std::string, std::string> run_step(std::string const& root, std::string const& package_manager,
    std::string const& step, std::chrono::milliseconds time_limit = step_time_limit);

// Sends SIGTERM to the process group of every step still running. For the process's way out: no lock is
// taken and errors are ignored.
void stop_steps_at_exit();

}
