#pragma once

namespace velk {
class Dispatcher;
}

namespace velk::vault {

// Binds `watch_vault` {vault} and `unwatch_vault` {}; both answer null or a message.
void bind_watch_commands(Dispatcher&);

}
