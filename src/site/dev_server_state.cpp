#include "site/dev_server_state.hpp"

#include "lib/app_context.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace velk {

AppContext::AppContext()
    : dev_server(std::make_unique<site::DevServer>())
    , dev_log(std::make_unique<site::DevLog>())
{
}

AppContext::~AppContext() = default;

}

namespace velk::site {

std::atomic<pid_t> DEV_PGID { 0 };

std::optional<DevChild> DevServer::take()
{
    std::scoped_lock lock(mutex);
    auto taken = std::move(child);
    child.reset();
    return taken;
}

void DevLog::push(std::string line)
{
    std::scoped_lock lock(mutex);
    lines.push_back(std::move(line));
    while (lines.size() > capacity)
        lines.pop_front();
}

std::vector<std::string> DevLog::snapshot()
{
    std::scoped_lock lock(mutex);
    return { lines.begin(), lines.end() };
}

void kill_dev_group_at_exit()
{
    pid_t group = DEV_PGID.exchange(0);
    if (group > 0)
        ::killpg(group, SIGTERM);
}

namespace {

// True once the child has ended and been reaped (or is not ours to reap).
bool reaped(pid_t pid)
{
    int status = 0;
    pid_t result = ::waitpid(pid, &status, WNOHANG);
    return result == pid || (result < 0 && errno == ECHILD);
}

}

void stop_dev_server_child(DevChild child)
{
    if (child.pid <= 0)
        return;
    pid_t expected = child.pid;
    DEV_PGID.compare_exchange_strong(expected, 0);
    ::killpg(child.pid, SIGTERM);
    using namespace std::chrono_literals;
    for (auto waited = 0ms; waited < 1500ms; waited += 50ms) {
        if (reaped(child.pid))
            return;
        std::this_thread::sleep_for(50ms);
    }
    ::killpg(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
}

}
