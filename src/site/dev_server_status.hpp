#pragma once

#include "site/dev_server_state.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velk::site {

struct DevServerStatus {
    // "stopped", "starting", "ready", "stalled" or "exited".
    std::string state;
    std::optional<std::uint16_t> port;
    std::optional<int> exit_code;
    std::uint64_t quiet_secs { 0 };
    bool measured { false };
    std::optional<std::string> last_line;
};

void to_json(nlohmann::json& json, DevServerStatus const& status);

// When a quiet server counts as stalled: after `measured` of no output and no CPU work once its CPU time
// could be measured, else after `unmeasured` of no output. CPU time is sampled at most every
// `sample_interval`, and use of at least 2 percent of the wall time between two samples is work.
struct StallRule {
    std::chrono::seconds measured { 60 };
    std::chrono::seconds unmeasured { 180 };
    std::chrono::seconds sample_interval { 5 };
};

// The recorded dev server's state: ready when its announced port answers, else starting or stalled while
// it runs, exited once it has ended; stopped when none is recorded.
DevServerStatus dev_server_status(DevServer& server, DevLog& log, StallRule const& rule = {});

// Stops the recorded dev server, if any, with its whole process group. The captured lines stay.
void stop_dev_server(DevServer& server, DevLog& log);

// Removes a "dev-server.json" left in the app data folder by older versions; always false.
bool reap_orphan_dev_server();

// True when a TCP connection to "localhost" on `port` succeeds within 300 ms on one of its addresses.
bool port_answers(std::uint16_t port);

}
