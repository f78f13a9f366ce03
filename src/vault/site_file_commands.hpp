#pragma once

namespace velk {
class Dispatcher;
}

namespace velk::vault {

// Binds read_velk_json, write_velk_json, save_recovery_data, list_recovery_data and clear_recovery_data.
void bind_site_file_commands(Dispatcher&);

}
