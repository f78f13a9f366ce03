// Binds the commands of the site's settings files, of the recovery copies and of the clean-up of temp files
// that saves killed part-way left.

#include "vault/site_file_commands.hpp"

#include "lib/dispatcher.hpp"
#include "vault/recovery.hpp"
#include "vault/stale_temp_sweep.hpp"
#include "vault/velk_json.hpp"

namespace velk::vault {

// Each handler takes no captures: it reads its arguments by name from the call, runs one vault
// function and hands the result to to_command_result. The command and argument names are therefore
// what callers depend on, and renaming one here breaks them.
void bind_site_file_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("read_velk_json", [](Call const& call) {
        return to_command_result(read_velk_json(call.args.string("vault"), call.args.string("relPath")));
    });
    dispatcher.bind("write_velk_json", [](Call const& call) {
        // `updates` goes through as raw JSON; write_velk_json itself refuses anything but an
        // object.
        return to_command_result(
            write_velk_json(call.args.string("vault"), call.args.string("relPath"), call.args.json("updates")));
    });
    dispatcher.bind("save_recovery_data",
        [](Call const& call) { return to_command_result(save_recovery_data(call.args.json("value"))); });
    dispatcher.bind("list_recovery_data", [](Call const&) { return to_command_result(list_recovery_data()); });
    // `window` is the one optional argument here, so a caller may leave it out.
    dispatcher.bind("clear_recovery_data", [](Call const& call) {
        return to_command_result(clear_recovery_data(call.args.string("originalPath"), call.args.optional_string("window")));
    });
    dispatcher.bind("remove_stale_temp_files",
        [](Call const& call) { return to_command_result(remove_stale_temp_files(call.args.string("vault"))); });
}

}
