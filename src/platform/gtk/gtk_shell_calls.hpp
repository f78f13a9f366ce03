#pragma once

#include "lib/dispatcher.hpp"
#include "platform/gtk/gtk_window.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace velk::gtk {

// What the shell calls act on, beside the window.
struct ShellCallContext {
    MainWindow& main;
    // Set by process.restart; the loop then ends and the process starts again.
    bool& restart_requested;
};

// Runs one of the page's calls to the window shell ("window.minimize", "dialog.open", ...) on the main
// thread and answers through `reply` exactly once: in place, or when a dialog closes. An unknown name
// answers "Shell call {} not found".
void handle_shell_call(ShellCallContext& context, std::string const& name, nlohmann::json const& args, ReplyFn reply);

}
