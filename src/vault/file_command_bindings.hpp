#pragma once

namespace velk {
class Dispatcher;
}

namespace velk::vault {

// Binds the commands that create, rename, trash and repair entries, and the data, text and binary file
// commands.
void bind_file_commands(Dispatcher&);

}
