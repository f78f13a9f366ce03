#pragma once

namespace velk {
struct AppContext;
}

namespace velk::shell {

// The setup hook: runs once on the main thread after the hidden main window exists, and never fails.
// It grants the start-up folder so the interface can open it.
void on_setup(AppContext& app);

}
