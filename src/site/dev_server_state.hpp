#pragma once

#include "platform/child_process.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velk::site {

using MonoTime = std::chrono::steady_clock::time_point;

// The running dev server: its package-manager process (leader of its own process group) and what the
// status has learnt about its signs of life.
struct DevChild {
    // The site folder it serves, as resolved; a start for the same text reuses a running server.
    std::string root;
    platform::Child child;
    MonoTime last_activity {};
    // The last CPU measurement of the group: when, and its total CPU time then.
    std::optional<std::pair<MonoTime, std::chrono::nanoseconds>> cpu_sample;
    bool measured { false };
};

// The optional running dev server, behind its own mutex, always locked before DevLog's. `lifecycle`
// keeps starts and stops in order; the exit path never takes it, so quitting does not wait for a start
// that is probing a hung package manager.
struct DevServer {
    std::mutex lifecycle;
    std::mutex mutex;
    std::optional<DevChild> child;

    // Takes the child out under the lock; the caller stops it after releasing the lock.
    std::optional<DevChild> take();
};

// The captured output of the current dev server, shared with its reader threads.
struct DevLog {
    static constexpr std::size_t capacity = 80;

    std::mutex mutex;
    // The newest output lines, oldest first, escape sequences removed and blank lines left out.
    std::deque<std::string> lines;
    // When the last line (blank or not) of the current generation arrived.
    std::optional<MonoTime> last_output;
    // Increased at every start attempt; readers of earlier starts carry older numbers and are ignored.
    std::uint64_t generation { 0 };
    bool port_found { false };
    std::uint16_t port { 0 };
    // Reader threads of the current generation still reading.
    std::uint8_t open_streams { 0 };

    std::vector<std::string> snapshot();
};

// The process group of the dev server that is still running, or 0. Read by the process-exit hook, so
// it is a plain atomic rather than part of DevServer.
extern std::atomic<pid_t> DEV_PGID;

// The process-exit hook, also run from the handler of the signals that end Velk: a dev-server group that is
// still recorded gets SIGTERM, up to 1.5 s to go, then SIGKILL (a script that ignores SIGTERM must not
// outlive Velk). Only makes system calls; errors are ignored.
void kill_dev_group_at_exit();

// Stops a dev server taken out of DevServer: its group gets SIGTERM, polled every 50 ms for up to 1.5 s,
// then SIGKILL; the process is collected. Failures are ignored.
void stop_dev_server_child(DevChild child);

}
