#pragma once

#include "platform/inotify_watch.hpp"

#include <expected>
#include <string>

// The vault watcher: reports changes other programs make in the open vault as the event
// "vault-changed" (a `VaultChange`, vault/watch_change.hpp). At most one folder is watched at a time.
namespace velk::vault {

// Watches `vault` (which must lie in the open project) and everything in it but hidden entries, build
// folders and editors' scratch files. Changes are gathered until 220 ms pass without one, or 1.5 s
// after the first, then Velk's own writes are dropped and the rest is sent as one event. The same folder
// again (compared by canonical path key) changes nothing; another folder replaces the watch. Fails with
// "Cannot watch {vault}: the folder is not there any more.", the project gate's message, or "Cannot watch
// this folder for changes ({reason})." (nothing is watched then, and the previous watch is gone).
// `options` is for tests that simulate the system's limit on watched folders.
std::expected<void, std::string> watch_vault(std::string const& vault, platform::TreeWatchOptions options = {});

// Stops the active watch, if any; changes still being gathered are not reported. Returns once its threads
// have ended, except when called from inside a "vault-changed" receiver: that thread ends on its own.
std::expected<void, std::string> unwatch_vault();

}
