#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velk::site {

// The running dev server: its process (the leader of its own process group) and the root it serves.
struct DevChild {
    pid_t pid { 0 };
    std::string root;
};

// The optional running dev server, behind its own mutex. Take the child out under the lock and stop
// it after releasing the lock.
struct DevServer {
    std::mutex mutex;
    std::optional<DevChild> child;

    std::optional<DevChild> take();
};

// The last output lines of the dev server, oldest first.
struct DevLog {
    static constexpr std::size_t capacity = 80;

    std::mutex mutex;
    std::deque<std::string> lines;

    void push(std::string line);
    std::vector<std::string> snapshot();
};

// The process group of the dev server that is still running, or 0. Read by the process-exit hook, so
// it is a plain atomic rather than part of DevServer.
extern std::atomic<pid_t> DEV_PGID;

// The process-exit hook: sends SIGTERM to a dev-server group that is still recorded. Errors are ignored.
void kill_dev_group_at_exit();

// Stops a dev server taken out of DevServer: SIGTERM to its group, polled every 50 ms for up to
// 1.5 s, then SIGKILL; the child is reaped. Failures are ignored.
void stop_dev_server_child(DevChild child);

}
