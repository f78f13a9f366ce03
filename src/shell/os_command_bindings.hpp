#pragma once

namespace velk {
class Dispatcher;
}

namespace velk::shell {

// Binds prefs_get, prefs_set, open_url, reveal_in_explorer, open_terminal, startup_vault,
// open_new_instance, save_crash_report and can_self_update.
void bind_os_commands(Dispatcher&);

}
