#include "shell/run_events.hpp"

#include "lib/app_context.hpp"
#include "site/dev_server_state.hpp"

namespace velk::shell {

void on_run_event(AppContext& app, RunEvent event)
{
    if (event == RunEvent::Exit && app.desktop)
        app.desktop->save_main_window_geometry();
    // Take the child under the lock, stop it after: stopping waits up to 1.5 s.
    if (auto child = app.dev_server->take())
        site::stop_dev_server_child(std::move(*child));
}

}
