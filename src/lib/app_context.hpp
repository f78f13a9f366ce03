#pragma once

#include "lib/desktop.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velk {

namespace site {
struct DevServer;
struct DevLog;
}

// The process-wide state the shell hands to commands beside their JSON arguments. The modules' own parts
// are held by pointer, so this ground-floor header names them without including their modules; they are
// made and destroyed where their types are whole (src/site/dev_server_state.cpp).
struct AppContext {
    AppContext();
    ~AppContext();
    AppContext(AppContext const&) = delete;
    AppContext& operator=(AppContext const&) = delete;

    // The desktop session; null where there is no window (velk-cmd, most tests).
    Desktop* desktop { nullptr };
    std::unique_ptr<site::DevServer> dev_server;
    // Shared with the dev server's output readers, which may outlive a stop.
    std::shared_ptr<site::DevLog> dev_log;
    // The command-line arguments after the program's own name.
    std::vector<std::string> arguments;
};

}
