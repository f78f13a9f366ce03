#pragma once

namespace velk {

class Dispatcher;

// Binds every module's commands.
void bind_all_commands(Dispatcher&);

}
