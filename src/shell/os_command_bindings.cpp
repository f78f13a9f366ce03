// Binds the preferences file and the operating-system commands of the shell.

#include "shell/os_command_bindings.hpp"

#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "shell/crash_reports.hpp"
#include "shell/os_commands.hpp"
#include "shell/prefs.hpp"
#include "shell/terminals.hpp"
#include "shell/update_check.hpp"
#include "site/shell_path.hpp"

namespace velk::shell {

namespace {

// Answers the start-up folder as a JSON string, or JSON null when neither the environment nor the
// arguments name one.
CommandResult startup_vault_command(Call const& call)
{
    auto folder = startup_vault(call.app.arguments);
    return folder ? nlohmann::json(*folder) : nlohmann::json();
}

}

// Each binding pulls its arguments out of the call by key and passes the outcome on as a
// CommandResult. The keys and command names are what a caller sends, so renaming one here breaks
// its callers.
void bind_os_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("prefs_get", [](Call const&) { return to_command_result(prefs_get()); });
    dispatcher.bind("prefs_set", [](Call const& call) { return to_command_result(prefs_set(call.args.json("value"))); });
    dispatcher.bind("open_url", [](Call const& call) { return to_command_result(open_url(call.args.string("url"))); });
    dispatcher.bind("reveal_in_explorer",
        [](Call const& call) { return to_command_result(reveal_in_explorer(call.args.string("path"))); });
    dispatcher.bind("open_terminal", [](Call const& call) {
        // Terminals are looked up like every other tool Velk starts, never through the site folder.
        return to_command_result(
            open_terminal(call.args.string("dir"), call.args.optional_string("app"), site::shell_path::tool_path()));
    });
    dispatcher.bind("startup_vault", startup_vault_command);
    // The vault is optional: without it the new window starts with no folder named.
    dispatcher.bind("open_new_instance",
        [](Call const& call) { return to_command_result(open_new_instance(call.args.optional_string("vault"))); });
    dispatcher.bind("save_crash_report",
        [](Call const& call) { return to_command_result(save_crash_report(call.args.json("value"))); });
    // Velk on Linux comes from a package manager or a download the user replaces; it never updates itself.
    dispatcher.bind("can_self_update", [](Call const&) -> CommandResult { return false; });
    dispatcher.bind("check_for_update", [](Call const&) -> CommandResult {
        // Two layers: the outer one holds a failure, the inner one is empty when no newer release
        // exists. A caller therefore sees an error, null or an offer object, and must not read
        // null as a failed check.
        auto offer = check_for_update();
        if (!offer)
            return std::unexpected(std::move(offer).error());
        return *offer ? nlohmann::json(**offer) : nlohmann::json(nullptr);
    });
    dispatcher.bind("app_links", [](Call const&) -> CommandResult {
        auto const links = app_links();
        // The feed address is part of the links too but is not passed on.
        return nlohmann::json { { "changelog", links.changelog }, { "docs", links.docs }, { "download", links.download } };
    });
}

}
