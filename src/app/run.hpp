#pragma once

#include "lib/asset_store.hpp"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velk {

struct AppContext;
class Dispatcher;

// Everything the window shell needs to stand up the app, built before the loop starts.
struct ShellSetup {
    AppContext& app;
    Dispatcher& dispatcher;
    AssetStore const& assets;
    std::string content_security_policy;
    bool automation { false };
    // Runs once on the main thread after the hidden main window exists.
    std::function<void()> on_setup;
};

// The desktop shell the core runs in. The GTK implementation lives in src/platform/gtk; the core only
// sees this interface.
class Shell {
public:
    virtual ~Shell() = default;

    // Connects to the display and builds the application. The error is the window system's text.
    virtual std::expected<void, std::string> build(ShellSetup const& setup) = 0;
    // Creates the hidden main window and runs the setup hook.
    virtual std::expected<void, std::string> create_windows() = 0;
    // Runs the event loop until the last window has gone or Quit was chosen.
    virtual void run_loop() = 0;
    // True when the interface asked for the process to start again.
    virtual bool restart_requested() const { return false; }
};

// The app's entry: starts the PATH warm-up, registers the exit hook, builds the shell with the
// dispatcher and the interface's assets, runs the loop and ends the process. It never returns: every
// way out, failures included, ends the process without destroying what running threads still use.
[[noreturn]] void run(int argc, char** argv, Shell& shell, std::span<EmbeddedAsset const> assets);

}
