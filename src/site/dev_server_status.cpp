/*
 * Works out what the dev server is doing and stops it on request. A status call first looks at the
 * process and its signs of life under the server lock, then lets the readers of an ended server
 * drain, copies port and last line from the log, and finally probes the port. The slow steps,
 * draining and probing, run with neither lock held across them, so they hold up neither readers
 * nor the exit path.
 */
#include "site/dev_server_status.hpp"

#include "files/app_data.hpp"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velk::site {

namespace {

using namespace std::chrono_literals;

constexpr auto connect_timeout = 300ms;
constexpr auto drain_limit = 1s;
constexpr auto drain_poll = 25ms;
// CPU use of at least this share of the wall time between two samples counts as work.
constexpr double active_share = 0.02;

bool connects(addrinfo const& address)
{
    int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0)
        return false;
    // The socket is non-blocking, so a connection that cannot finish at once reports EINPROGRESS
    // and is awaited by poll for at most 300 ms.
    bool connected = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd ready { fd, POLLOUT, 0 };
        if (::poll(&ready, 1, static_cast<int>(connect_timeout.count())) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            // A socket also becomes writable when the connection fails; only SO_ERROR tells the
            // two apart.
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    ::close(fd);
    return connected;
}

// Takes the newest output and, when due, a CPU sample into the child's signs of life.
void update_activity(DevChild& child, DevLog& log, MonoTime now, StallRule const& rule)
{
    {
        std::scoped_lock lock(log.mutex);
        if (log.last_output && *log.last_output > child.last_activity)
            child.last_activity = *log.last_output;
    }
    if (child.cpu_sample && now - child.cpu_sample->first < rule.sample_interval)
        return;
    auto cpu = platform::group_cpu_time(child.child.pid());
    if (!cpu)
        return;
    child.measured = true;
    // The first sample is merely a baseline. After that, 5 s of wall time need at least 0.1 s of
    // CPU time to count as work, and a total below the previous one counts as none.
    if (child.cpu_sample) {
        auto wall = std::chrono::duration<double>(now - child.cpu_sample->first).count();
        auto used = *cpu > child.cpu_sample->second ? *cpu - child.cpu_sample->second : std::chrono::nanoseconds(0);
        if (std::chrono::duration<double>(used).count() >= active_share * wall)
            child.last_activity = std::max(child.last_activity, now);
    }
    child.cpu_sample = { now, *cpu };
}

}

void to_json(nlohmann::json& json, DevServerStatus const& status)
{
    // All six keys are present in every answer; an unknown port, exit code or last line is null.
    json = nlohmann::json::object();
    json["state"] = status.state;
    json["port"] = status.port ? nlohmann::json(*status.port) : nlohmann::json(nullptr);
    json["exitCode"] = status.exit_code ? nlohmann::json(*status.exit_code) : nlohmann::json(nullptr);
    json["quietSecs"] = status.quiet_secs;
    json["measured"] = status.measured;
    json["lastLine"] = status.last_line ? nlohmann::json(*status.last_line) : nlohmann::json(nullptr);
}

DevServerStatus dev_server_status(DevServer& server, DevLog& log, StallRule const& rule)
{
    auto now = std::chrono::steady_clock::now();
    DevServerStatus status;
    bool running = false;
    std::chrono::seconds stall_limit {};
    {
        std::scoped_lock lock(server.mutex);
        if (!server.child)
            return { .state = "stopped" };
        auto& child = *server.child;
        // A server that has ended stays recorded, so it is reported as "exited" and not "stopped"
        // until a start or stop takes it out.
        auto ended = child.child.try_wait();
        running = !ended;
        if (ended)
            status.exit_code = ended->code;
        update_activity(child, log, now, rule);
        // `now` was read before the locks were taken, so output may carry a later time. Without
        // the comparison the negative difference would become a huge unsigned number.
        status.quiet_secs = now > child.last_activity
            ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - child.last_activity).count())
            : 0;
        status.measured = child.measured;
        stall_limit = child.measured ? rule.measured : rule.unmeasured;
    }
    if (!running) {
        // Give the readers a moment to deliver the last lines of a server that has just ended.
        auto until = std::chrono::steady_clock::now() + drain_limit;
        while (true) {
            {
                std::scoped_lock lock(log.mutex);
                if (log.open_streams == 0)
                    break;
            }
            // The limit matters because a process left behind by the server can keep a pipe open,
            // and the count would then not reach zero.
            if (std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(drain_poll);
        }
    }
    bool port_found = false;
    {
        std::scoped_lock lock(log.mutex);
        port_found = log.port_found;
        if (port_found)
            status.port = log.port;
        if (!log.lines.empty())
            status.last_line = log.lines.back();
    }
    // An answering port comes first, even if the recorded process has ended. Otherwise silence
    // decides: a quiet time equal to the limit is already "stalled".
    if (port_found && port_answers(*status.port))
        status.state = "ready";
    else if (running)
        status.state = status.quiet_secs < static_cast<std::uint64_t>(stall_limit.count()) ? "starting" : "stalled";
    else
        status.state = "exited";
    return status;
}

void stop_dev_server(DevServer& server, DevLog& log)
{
    // Waits for a start in progress, so that the child it is about to record is not missed. Only
    // the port is forgotten afterwards; the captured lines stay readable.
    std::scoped_lock order(server.lifecycle);
    if (auto child = server.take())
        stop_dev_server_child(std::move(*child));
    std::scoped_lock lock(log.mutex);
    log.port_found = false;
}

bool reap_orphan_dev_server()
{
    // Only deletes the record file, ignoring errors, and answers false in each case.
    if (auto file = files::app_data_path("dev-server.json")) {
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
    return false;
}

bool port_answers(std::uint16_t port)
{
    // The address family stays unspecified, so both IPv4 and IPv6 addresses of localhost are
    // tried; a server may listen on just one of them.
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo("localhost", std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    for (auto* address = found; address && !answered; address = address->ai_next)
        answered = connects(*address);
    ::freeaddrinfo(found);
    return answered;
}

}
