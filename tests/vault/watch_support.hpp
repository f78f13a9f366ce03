#pragma once

#include "lib/events.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Helpers of the watcher tests: a sink that keeps every "vault-changed" payload, and shell commands.
namespace velk::test {

using namespace std::chrono_literals;

class EventLog {
public:
    EventLog()
    {
        set_event_sink([this](std::string_view name, std::string const& payload) {
            if (name != "vault-changed")
                return;
            std::scoped_lock lock(m_mutex);
            m_events.push_back(nlohmann::json::parse(payload));
            m_wake.notify_all();
        });
    }
    ~EventLog() { set_event_sink(nullptr); }

    // Waits until some event satisfies `holds`, at most `timeout`; true when one did.
    bool wait_for(std::function<bool(nlohmann::json const&)> const& holds, std::chrono::milliseconds timeout = 6s)
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, timeout, [&] {
            for (auto const& event : m_events) {
                if (holds(event))
                    return true;
            }
            return false;
        });
    }

    std::vector<nlohmann::json> events()
    {
        std::scoped_lock lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<nlohmann::json> m_events;
};

// Every path an event names: changed, removed and both ends of each rename.
inline std::vector<std::string> paths_of(nlohmann::json const& event)
{
    std::vector<std::string> paths;
    for (auto const& path : event["changed"])
        paths.push_back(path);
    for (auto const& path : event["removed"])
        paths.push_back(path);
    for (auto const& rename : event["renames"]) {
        paths.push_back(rename["from"]);
        paths.push_back(rename["to"]);
    }
    return paths;
}

inline bool lists(nlohmann::json const& list, std::filesystem::path const& path)
{
    for (auto const& entry : list) {
        if (entry == path.string())
            return true;
    }
    return false;
}

// Runs a shell command in `folder`; true when it exits with 0.
inline bool shell(std::filesystem::path const& folder, std::string const& command)
{
    auto line = "cd '" + folder.string() + "' && (" + command + ") >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

}
