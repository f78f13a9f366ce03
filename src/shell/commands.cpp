/*
 * Binds the shell's commands to the dispatcher: showing the window here, the rest through
 * bind_os_commands.
 */
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "shell/os_command_bindings.hpp"

namespace velk::shell {

namespace {

CommandResult reveal_window(Call const& call)
{
    if (!call.app.desktop)
        return std::unexpected(std::string("Velk has no window to show."));
    if (auto shown = call.app.desktop->reveal_window(); !shown)
        return std::unexpected(shown.error());
    // A null JSON result is success without a value.
    return nullptr;
}

}

void bind_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("reveal_window", reveal_window);
    bind_os_commands(dispatcher);
}

}
