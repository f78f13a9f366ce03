/*
 * Translates between the JSON text exchanged with the page and the program's own calls, replies
 * and events. A call is parsed whole under a depth limit and then checked for its id, arguments
 * and command name, in that order. When the parse fails, a second, lighter pass over the same text
 * tries to recover the id, so that the refusal can still name the call. Nothing is kept between
 * calls.
 */
#include "platform/gtk/bridge_message.hpp"

#include "lib/base64.hpp"
#include "lib/json_depth.hpp"

namespace velk::gtk {

namespace {

// Invalid UTF-8 in a string is written as the replacement character; the library's default is to
// throw.
std::string dump(nlohmann::json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads the call's id from text that fails as a whole (cut off, a lone surrogate, nested too deeply), so
// the page's promise is still settled. The page writes the id first; the pass stops at the first fault and
// builds nothing, whatever the depth.
class IdFinder : public nlohmann::json::json_sax_t {
public:
    // Stays null until an id is met, and keeps what it holds when a later fault stops the pass.
    nlohmann::json id;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t value, string_t const&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t&) override { return scalar(nullptr); }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t& name) override
    {
        // Depth 1 is inside the outermost object, so an "id" within the arguments, at depth 2 or
        // more, is never taken for the call's.
        m_at_id = m_depth == 1 && name == "id";
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, std::string const&, nlohmann::json::exception const&) override { return false; }

private:
    bool scalar(nlohmann::json value)
    {
        if (m_at_id && m_depth == 1)
            id = std::move(value);
        m_at_id = false;
        return true;
    }
    bool open()
    {
        // An id that is itself an object or array is passed over: its first inner value must not
        // be taken instead.
        m_at_id = false;
        // Deeper levels cannot hold the id; nothing past the limit is looked at.
        return ++m_depth <= max_json_depth + json_call_depth;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    std::size_t m_depth { 0 };
    bool m_at_id { false };
};

// Text cut off as {"id":7,"args":{ gives 7. A fault before the id, or an id that is not an
// integer, gives null.
nlohmann::json id_of_unreadable(std::string_view text)
{
    IdFinder finder;
    nlohmann::json::sax_parse(text, &finder);
    return finder.id.is_number_integer() ? finder.id : nlohmann::json();
}

}

std::variant<BridgeCall, BadCall> parse_bridge_call(std::string_view text)
{
    auto parsed = parse_json_within(text, max_json_depth + json_call_depth);
    if (!parsed)
        return BadCall { id_of_unreadable(text), "Velk could not read the call: " + parsed.error() + "." };
    auto& message = *parsed;
    // Must come before the lookups below, since the library's value() throws on anything but an
    // object.
    if (message.is_discarded() || !message.is_object())
        return BadCall { nullptr, "Velk could not read the call." };
    auto id = message.value("id", nlohmann::json());
    // Both "7" and 7.0 are refused: one is a string, the other parses as a floating-point number.
    if (!id.is_number_integer())
        return BadCall { nullptr, "The call has no id." };
    // Moved out of the message, not copied: a base64 payload can be megabytes.
    nlohmann::json args;
    if (auto found = message.find("args"); found != message.end())
        args = std::move(*found);
    // Missing and null arguments both become an empty object; other kinds, arrays included, pass
    // through unchanged.
    if (args.is_null())
        args = nlohmann::json::object();
    auto cmd = message.find("cmd");
    auto shell = message.find("shell");
    // A call with both names as strings runs as "cmd"; a "cmd" of another type is ignored and
    // "shell" is tried.
    if (cmd != message.end() && cmd->is_string())
        return BridgeCall { id, cmd->get<std::string>(), false, std::move(args) };
    if (shell != message.end() && shell->is_string())
        return BridgeCall { id, shell->get<std::string>(), true, std::move(args) };
    return BadCall { id, "The call names no command." };
}

std::string encode_reply(nlohmann::json const& id, CommandResult result)
{
    nlohmann::json reply { { "id", id }, { "ok", result.has_value() } };
    // The result is consumed here, so a large value is moved into the conversion.
    if (result)
        reply["value"] = bytes_as_base64(std::move(*result));
    else
        reply["error"] = std::move(result).error();
    return dump(reply);
}

std::string encode_event(std::string_view name, std::string const& payload_json)
{
    // The payload is spliced in as it stands, so it must already be valid JSON; only the name is
    // quoted and escaped. A name of saved with the payload {"n":1} gives
    // {"event":"saved","payload":{"n":1}}.
    return R"({"event":)" + dump(nlohmann::json(std::string(name))) + R"(,"payload":)" + payload_json + "}";
}

}
