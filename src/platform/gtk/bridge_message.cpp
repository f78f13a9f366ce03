#include "platform/gtk/bridge_message.hpp"

namespace velk::gtk {

namespace {

std::string dump(nlohmann::json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}

std::variant<BridgeCall, BadCall> parse_bridge_call(std::string_view text)
{
    auto message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return BadCall { nullptr, "Velk could not read the call." };
    auto id = message.value("id", nlohmann::json());
    if (!id.is_number_integer())
        return BadCall { nullptr, "The call has no id." };
    // Moved out of the message, not copied: a base64 payload can be megabytes.
    nlohmann::json args;
    if (auto found = message.find("args"); found != message.end())
        args = std::move(*found);
    if (args.is_null())
        args = nlohmann::json::object();
    auto cmd = message.find("cmd");
    auto shell = message.find("shell");
    if (cmd != message.end() && cmd->is_string())
        return BridgeCall { id, cmd->get<std::string>(), false, std::move(args) };
    if (shell != message.end() && shell->is_string())
        return BridgeCall { id, shell->get<std::string>(), true, std::move(args) };
    return BadCall { id, "The call names no command." };
}

std::string encode_reply(nlohmann::json const& id, CommandResult result)
{
    nlohmann::json reply { { "id", id }, { "ok", result.has_value() } };
    if (result)
        reply["value"] = std::move(*result);
    else
        reply["error"] = std::move(result).error();
    return dump(reply);
}

std::string encode_event(std::string_view name, std::string const& payload_json)
{
    return R"({"event":)" + dump(nlohmann::json(std::string(name))) + R"(,"payload":)" + payload_json + "}";
}

}
