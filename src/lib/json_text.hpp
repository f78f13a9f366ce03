#pragma once

#include "lib/json_depth.hpp"

#include <exception>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The JSON reader's and writer's own words, and the one form in which Velk writes its JSON files.
namespace velk {

// An exception's message without nlohmann's "[json.exception.parse_error.101] " prefix, so a sentence
// for the user reads as the reader's or writer's description alone.
inline std::string json_error_text(std::exception const& error)
{
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) {
        if (auto close = text.find("] "); close != std::string_view::npos)
            text.remove_prefix(close + 2);
    }
    return std::string(text);
}

// Whether a configuration value counts as set: null false, a boolean itself, a number when not zero,
// a string when not empty, an array or object always (even empty).
inline bool json_truthy(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return false;
    case nlohmann::json::value_t::boolean: return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return value.get<double>() != 0.0;
    case nlohmann::json::value_t::string: return !value.get_ref<std::string const&>().empty();
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object: return true;
    default: return false;
    }
}

// `value` pretty-printed with two-space indentation (object members in ascending key order) and one final
// line feed. Fails with the writer's words when the value holds text that is not UTF-8, and when it nests
// more than `max_json_depth` levels: every level indents each line below it, so a small deep value would
// make a huge file that every later start reads again.
inline std::expected<std::string, std::string> pretty_json_file_text(nlohmann::json const& value)
{
    if (json_depth(value) > max_json_depth)
        return std::unexpected("the value is " + too_deep_text());
    try {
        return value.dump(2) + "\n";
    } catch (nlohmann::json::exception const& error) {
        return std::unexpected(json_error_text(error));
    }
}

}
