#pragma once

namespace velk {
struct AppContext;
}

namespace velk::shell {

enum class RunEvent { ExitRequested, Exit };

// The event loop's exit events. On Exit the main window's frame is saved first; on both, a running
// dev server is taken out of its slot and stopped, so a second stop finds nothing. Exit is never
// prevented.
void on_run_event(AppContext& app, RunEvent event);

}
