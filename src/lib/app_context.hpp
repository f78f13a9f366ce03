#pragma once

#include "lib/desktop.hpp"
#include "site/dev_server_state.hpp"

#include <string>
#include <vector>

namespace velk {

// The process-wide state the shell hands to commands beside their JSON arguments.
struct AppContext {
    // The desktop session; null where there is no window (velk-cmd, most tests).
    Desktop* desktop { nullptr };
    site::DevServer dev_server;
    site::DevLog dev_log;
    // The command-line arguments after the program's own name.
    std::vector<std::string> arguments;
};

}
