#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velk {

// Receives every core-to-interface event as its name and JSON text; called on the emitting thread.
using EventSink = std::function<void(std::string_view name, std::string const& payload_json)>;

// Installs the sink (the window's bridge, or velk-cmd's printer). Events emitted without one are dropped,
// as events sent before the interface listens are.
void set_event_sink(EventSink sink);

// The one way the core tells the interface something it did not ask for, such as "vault-changed".
void emit_event(std::string_view name, nlohmann::json const& payload);

}
