/*
 * Fills one dispatcher with the commands of six modules by calling each module's own
 * `bind_commands` in turn. The binders are declared here instead of in headers, so adding a module
 * takes both a declaration and a call.
 */
#include "app/all_commands.hpp"

#include "lib/dispatcher.hpp"

namespace velk {

// Each module binds its own commands in its commands.cpp.
namespace shell { void bind_commands(Dispatcher&); }
namespace vault { void bind_commands(Dispatcher&); }
namespace content { void bind_commands(Dispatcher&); }
namespace site { void bind_commands(Dispatcher&); }
namespace astro { void bind_commands(Dispatcher&); }
namespace theme_update { void bind_commands(Dispatcher&); }

void bind_all_commands(Dispatcher& dispatcher)
{
    shell::bind_commands(dispatcher);
    vault::bind_commands(dispatcher);
    content::bind_commands(dispatcher);
    site::bind_commands(dispatcher);
    astro::bind_commands(dispatcher);
    theme_update::bind_commands(dispatcher);
}

}
