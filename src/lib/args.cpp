/*
 * Checks a command's JSON arguments against its table row before the handler sees them, then hands
 * them out by key. `decode_args` walks the row's rules in order and stops at the first failure:
 * presence first, then shape through `check_type`, then a NUL check for keys that name a path.
 * What passes is moved into an `Args`, whose getters go through `declared`, so a handler can read
 * only keys its row lists. The getters rely on the earlier check and do not repeat it.
 */
#include "lib/command.hpp"
#include "lib/base64.hpp"
#include "lib/json_depth.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>

namespace velk {

namespace {

std::string_view describe_found(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "a whole number";
    case nlohmann::json::value_t::number_float: return "a number with a fraction";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    default: return "an unknown value";
    }
}

std::string mismatch(std::string_view expected, nlohmann::json const& found)
{
    return fmt::format("expected {}, found {}", expected, describe_found(found));
}

// The reader's description of why `value` is not of `type`, or empty when it fits.
std::string check_type(ArgType type, nlohmann::json const& value)
{
    switch (type) {
    case ArgType::Json:
        // Stored values are copied, printed and read back at every start: a deep one costs each of them.
        return json_depth(value) > max_json_depth ? "the value is " + too_deep_text() : std::string {};
    case ArgType::String:
        return value.is_string() ? std::string {} : mismatch("a string", value);
    case ArgType::Bool:
        return value.is_boolean() ? std::string {} : mismatch("a boolean", value);
    case ArgType::U32:
    case ArgType::Size: {
        // A whole number parsed from JSON text is unsigned unless it has a minus sign, but one
        // built in this process from an `int` is stored signed; both are accepted from zero up.
        // 4294967295 fits U32 and 4294967296 does not, while Size takes the full 64-bit range. A
        // float is refused even when whole, such as 2.0.
        if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
            if (type == ArgType::U32 && value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
                return "expected a whole number below 4294967296, found a larger one";
            return {};
        }
        if (value.is_number_integer())
            return "expected a whole number, found a negative number";
        return mismatch("a whole number", value);
    }
    case ArgType::StringList: {
        if (!value.is_array())
            return mismatch("a list of strings", value);
        // The first wrong item ends the check: `["a", 3]` gives "in the list: expected a string,
        // found a whole number". An empty list passes.
        for (auto const& item : value)
            if (!item.is_string())
                return "in the list: " + mismatch("a string", item);
        return {};
    }
    case ArgType::BoolMap: {
        if (!value.is_object())
            return mismatch("an object of booleans", value);
        for (auto const& [key, item] : value.items())
            if (!item.is_boolean())
                return fmt::format("at key \"{}\": {}", key, mismatch("a boolean", item));
        return {};
    }
    case ArgType::Bytes:
        if (value.is_binary())
            return {};
        if (!value.is_string())
            return mismatch("base64 text", value);
        return is_base64(value.get_ref<std::string const&>()) ? std::string {} : "expected base64 text, found other text";
    }
    return {};
}

// Arguments that name a file, a folder or a part of one. The system's calls end a name at a NUL, so
// "run.sh\0.md" would pass a check on its ending and then act on "run.sh": such text never reaches a command.
constexpr std::string_view path_and_name_keys[] {
    "vault", "path", "name", "folder", "slug", "indexFileName", "extension", "newSlug", "newName",
    "relDir", "relPath", "originalPath", "dir", "app", "oldRel", "newRel", "nameHint", "sourceAbs", "projectRoot",
    "componentsDir", "configFileRel", "root", "only", "touched", "added",
};

// Searches each string over its whole length, past embedded NULs, and goes into lists, where one
// such item is enough.
bool holds_nul(nlohmann::json const& value)
{
    if (value.is_string())
        return value.get_ref<std::string const&>().find('\0') != std::string::npos;
    if (value.is_array())
        return std::ranges::any_of(value, [](auto const& item) { return holds_nul(item); });
    return false;
}

// The match is by key name and type, whatever the command: `root` and `only` are covered,
// `content` is not, so a note's text may hold a NUL. A new argument that names a file needs its
// key in the list above, or it skips the check.
bool names_a_path(ArgRule const& arg)
{
    return (arg.type == ArgType::String || arg.type == ArgType::StringList)
        && std::ranges::find(path_and_name_keys, arg.key) != std::end(path_and_name_keys);
}

}

// The returned `Args` keeps a span over `command.args`, so the entry must outlive it; the rows of
// the static table do.
std::expected<Args, std::string> decode_args(CommandEntry const& command, nlohmann::json args)
{
    // A call without arguments may arrive as null; anything else that is not an object has no keys.
    if (!args.is_object())
        args = nlohmann::json::object();
    auto const& object = args;
    for (auto const& arg : command.args) {
        auto it = object.find(arg.key);
        // An explicit null counts as left out, except for Json, where null is itself a value:
        // `{"value": null}` satisfies `prefs_set`, while `{"url": null}` leaves `open_url` without
        // its required key.
        bool absent = it == object.end() || (it->is_null() && arg.type != ArgType::Json);
        if (absent) {
            if (arg.optional)
                continue;
            auto reason = fmt::format("command {} missing required key {}", command.name, arg.key);
            return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", arg.key, command.name, reason));
        }
        if (auto reason = check_type(arg.type, *it); !reason.empty())
            return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", arg.key, command.name, reason));
        if (names_a_path(arg) && holds_nul(*it))
            return std::unexpected(fmt::format(
                "invalid args `{}` for command `{}`: a path or name cannot hold a NUL character", arg.key, command.name));
    }
    // Moved, not copied: a base64 payload can be megabytes.
    return Args { std::move(args), command.args };
}

// Looks in the rules before the object, so an undeclared key throws even when the caller happened
// to send it. A declared key that was left out yields a shared static null, so a reference can be
// returned either way.
nlohmann::json const& Args::declared(std::string_view key) const
{
    static nlohmann::json const null_value;
    if (std::ranges::find(m_rules, key, &ArgRule::key) == m_rules.end())
        throw std::logic_error(fmt::format("the command reads `{}`, which its table row does not declare", key));
    auto it = m_object.find(key);
    return it == m_object.end() ? null_value : *it;
}

bool Args::has(std::string_view key) const { return !declared(key).is_null(); }

// Meant for keys known to be present: the null of a left-out optional key makes `get` throw, which
// is why `optional_string` asks `has` first.
std::string Args::string(std::string_view key) const { return declared(key).get<std::string>(); }

std::optional<std::string> Args::optional_string(std::string_view key) const
{
    if (!has(key))
        return std::nullopt;
    return string(key);
}

bool Args::boolean(std::string_view key) const { return declared(key).get<bool>(); }

std::optional<bool> Args::optional_boolean(std::string_view key) const
{
    if (!has(key))
        return std::nullopt;
    return boolean(key);
}

std::uint64_t Args::number(std::string_view key) const { return declared(key).get<std::uint64_t>(); }

std::vector<std::string> Args::string_list(std::string_view key) const
{
    return declared(key).get<std::vector<std::string>>();
}

std::optional<std::vector<std::string>> Args::optional_string_list(std::string_view key) const
{
    if (!has(key))
        return std::nullopt;
    return string_list(key);
}

ArgBytes Args::bytes(std::string_view key) const
{
    // The borrowed view points into this object's own JSON, so the result must not outlive the
    // `Args`. Text is decoded into storage the result owns.
    if (auto const& value = declared(key); value.is_binary())
        return ArgBytes(std::span<std::uint8_t const>(value.get_binary()));
    return ArgBytes(base64_decode(declared(key).get_ref<std::string const&>()).value_or(std::vector<std::uint8_t> {}));
}

nlohmann::json const& Args::json(std::string_view key) const { return declared(key); }

}
