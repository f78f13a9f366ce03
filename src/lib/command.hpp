#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velk {

class AppContext;

// Where a command runs: in place on the calling thread, on the worker pool, on the pool kept for long
// file, network and process work, or (Ordered) one at a time in the order they came on a thread of their
// own: the writes of an entry's text and its recovery copies, whose order matters and whose size must not
// hold up the window.
enum class CommandKind { Sync, Async, Blocking, Ordered };

// The JSON shapes an argument may take. Bytes travel as base64 text, never as arrays of numbers; a caller
// in this process (the window's byte route, which takes them raw) may hand them over as a JSON binary
// value instead, which no JSON text can make.
enum class ArgType { String, Bool, U32, Size, Json, StringList, BoolMap, Bytes };

// One argument of a command: its key in the argument object, its JSON shape, and whether it may be left out.
struct ArgRule {
    std::string_view key;
    ArgType type;
    bool optional { false };
};

using CommandResult = std::expected<nlohmann::json, std::string>;

template<typename T>
inline constexpr bool is_optional = false;
template<typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// A command function's plain answer as the interface receives it: the value as JSON, nothing as null,
// the message unchanged.
template<typename T>
CommandResult to_command_result(std::expected<T, std::string> result)
{
    if (!result)
        return std::unexpected(std::move(result).error());
    if constexpr (std::is_void_v<T>)
        return nlohmann::json(nullptr);
    else if constexpr (is_optional<T>)
        return result->has_value() ? nlohmann::json(std::move(**result)) : nlohmann::json(nullptr);
    else
        return nlohmann::json(std::move(result).value());
}

// Arguments already checked against the command's argument rules: the getters cannot meet a wrong type.
// An optional key that is absent or null reads as std::nullopt. Reading a key the rules do not declare
// is a fault of the command's binding: the getter throws std::logic_error, which the dispatcher answers
// as the command's error, so the first test that runs the binding fails.
// The bytes of an argument, for the length of a call: borrowed from a binary value (the window's byte route
// hands them over raw, and a large image is not copied again), or decoded from base64 text.
class ArgBytes {
public:
    explicit ArgBytes(std::span<std::uint8_t const> borrowed)
        : m_view(borrowed)
    {
    }
    explicit ArgBytes(std::vector<std::uint8_t> decoded)
        : m_owned(std::move(decoded))
        , m_view(m_owned)
    {
    }
    ArgBytes(ArgBytes const&) = delete;
    ArgBytes& operator=(ArgBytes const&) = delete;

    operator std::span<std::uint8_t const>() const { return m_view; }

private:
    std::vector<std::uint8_t> m_owned;
    std::span<std::uint8_t const> m_view;
};

class Args {
public:
    Args(nlohmann::json object, std::span<ArgRule const> rules)
        : m_object(std::move(object))
        , m_rules(rules)
    {
    }

    std::string string(std::string_view key) const;
    std::optional<std::string> optional_string(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optional_boolean(std::string_view key) const;
    std::uint64_t number(std::string_view key) const;
    std::vector<std::string> string_list(std::string_view key) const;
    std::optional<std::vector<std::string>> optional_string_list(std::string_view key) const;
    ArgBytes bytes(std::string_view key) const;
    nlohmann::json const& json(std::string_view key) const;
    bool has(std::string_view key) const;

private:
    nlohmann::json const& declared(std::string_view key) const;

    nlohmann::json m_object;
    std::span<ArgRule const> m_rules;
};

// Where a command that answers bytes may send them piece by piece as it makes them, when its caller takes
// them so (the window's byte route, which passes them on while the rest are made): the command then answers
// null once all are sent. Each piece is handed over. Answers false once the reader has gone.
using BytePieces = std::function<bool(std::string&&)>;

// What a command's function sees: its checked arguments and the process-wide state the shell supplies.
struct Call {
    std::string_view name;
    Args const& args;
    AppContext& app;
    // Null unless the caller takes the answer's bytes in pieces.
    BytePieces const* pieces { nullptr };
};

using CommandHandler = std::function<CommandResult(Call const&)>;

// One row of the command table: the name the interface calls, where it runs, and its argument rules.
struct CommandEntry {
    std::string_view name;
    CommandKind kind;
    std::vector<ArgRule> args;
};

// The complete table of the interface's commands, in the order of their families.
std::span<CommandEntry const> command_table();
CommandEntry const* find_command(std::string_view name);

// Checks `args` against the command's argument rules in table order. The error is the full
// "invalid args `{}` for command `{}`: {}" message; unknown extra keys are ignored.
std::expected<Args, std::string> decode_args(CommandEntry const& command, nlohmann::json args);

}
