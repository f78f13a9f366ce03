/*
 * Holds the shared dev-server state and ends the server, either in an orderly stop or from the
 * exit hook, which knows it only by DEV_PGID.
 */
#include "site/dev_server_state.hpp"

#include "lib/app_context.hpp"

namespace velk {

AppContext::AppContext()
    : dev_server(std::make_unique<site::DevServer>())
    , dev_log(std::make_shared<site::DevLog>())
{
}

AppContext::~AppContext() = default;

}

namespace velk::site {

std::atomic<pid_t> DEV_PGID { 0 };

std::optional<DevChild> DevServer::take()
{
    std::scoped_lock lock(mutex);
    return std::exchange(child, std::nullopt);
}

std::vector<std::string> DevLog::snapshot()
{
    std::scoped_lock lock(mutex);
    return { lines.begin(), lines.end() };
}

void kill_dev_group_at_exit()
{
    // Swapping in 0 claims the group, so a second run of the hook finds nothing to signal.
    pid_t group = DEV_PGID.exchange(0);
    if (group > 0)
        platform::end_group_now(group);
}

void stop_dev_server_child(DevChild child)
{
    // A server stopped here is never signalled again by the exit hook; another server's id stays.
    pid_t expected = child.child.pid();
    DEV_PGID.compare_exchange_strong(expected, 0);
    child.child.stop();
}

}
