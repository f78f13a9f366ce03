#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Child processes that run on their own: the browser's helpers, terminals, another Velk window.
namespace velk::platform {

enum class StandardStreams {
    // Standard input, output and error connected to /dev/null.
    Null,
    // The three streams of this process, as they are.
    Inherit,
};

struct SpawnRequest {
    // The program to run: an absolute path, never looked up (see `find_program`).
    std::filesystem::path program;
    // The arguments after the program's own name.
    std::vector<std::string> arguments;
    // The child's working folder; this process's own when empty.
    std::filesystem::path working_dir;
    StandardStreams streams { StandardStreams::Null };
};

// Starts a child detached: in its own session (no signal of this process's terminal reaches it), free to
// outlive Velk, with SIGPIPE back at its default and an empty signal mask, and with every descriptor above
// 2 closed. A background thread waits for it, so it never lingers as a zombie. Fails with the error that
// kept the program from starting (ENOENT for a missing program).
std::expected<void, std::error_code> spawn_detached(SpawnRequest const& request);

// How a child watched by `spawn_watched` ended within its grace period.
struct QuickExit {
    // True when the child exited with status 0.
    bool success { false };
    // What it wrote on standard error (at most 16 KiB), as it came.
    std::string error_output;
};

// `spawn_detached`, but standard error goes to a pipe and the child is watched for `grace`: an exit
// within that time is reported with what it wrote; a child still running afterwards answers nothing and
// runs on. Standard input and output are /dev/null whatever `request.streams` says. The pipe is drained
// until its last writer closes it, so a child (or a program it started) never meets a closed pipe.
std::expected<std::optional<QuickExit>, std::error_code> spawn_watched(SpawnRequest const& request,
    std::chrono::milliseconds grace);

// The first executable regular file called `name` in a PATH-style list. Relative entries (and the empty
// entry, which means the working folder) are skipped, so a program inside the open site is never picked up
// by accident. A `name` holding "/" is never looked up.
std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path);

}
