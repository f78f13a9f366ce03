#pragma once

#include "lib/command.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace velk::gtk {

// One call from the page, as the relay forwards it: `{"id": N, "cmd": NAME, "args": {...}}` for a core
// command, or `{"id": N, "shell": NAME, "args": {...}}` for the window shell. Absent or null args read as {}.
struct BridgeCall {
    nlohmann::json id;
    std::string name;
    bool shell { false };
    nlohmann::json args;
};

// A message that cannot be a call. With an id it still deserves an answer, so the page's promise settles.
struct BadCall {
    nlohmann::json id; // null when the message had none: nobody is waiting, nothing is sent
    std::string error;
};

std::variant<BridgeCall, BadCall> parse_bridge_call(std::string_view text);

// The answer the page's __velkReceive takes: `{"id":N,"ok":true,"value":...}` or
// `{"id":N,"ok":false,"error":"message"}`. Text that is not UTF-8 is replaced, never refused.
std::string encode_reply(nlohmann::json const& id, CommandResult result);

// An event for __velkReceive: `{"event":NAME,"payload":...}`; `payload_json` is already JSON text.
std::string encode_event(std::string_view name, std::string const& payload_json);

}
