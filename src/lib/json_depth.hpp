#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Bounds on how deeply JSON may nest. Copying, printing and comparing a value recurse once per level, so
// a value nested tens of thousands of levels deep would end the process; such text is refused before any
// value is built from it.
namespace velk {

// The deepest nesting of arrays and objects a value may have, at the page's arguments and in what the core
// stores. `[]` and `{}` are one level; a number or a string is none.
inline constexpr std::size_t max_json_depth = 128;

// The levels a call from the page adds around its argument values: the call object and its arguments.
inline constexpr std::size_t json_call_depth = 2;

// The nesting of `value`, counted only up to `limit + 1`, so even a deep value costs little.
std::size_t json_depth(nlohmann::json const& value, std::size_t limit = max_json_depth);

// "nested more than 128 levels deep", the words every refusal of a too deep value uses.
std::string too_deep_text(std::size_t limit = max_json_depth);

// Parses `text` when it nests at most `limit` levels: the depth is checked by a streaming pass first, so no
// value is built from deeper text. Fails with `too_deep_text` or the parser's own description.
std::expected<nlohmann::json, std::string> parse_json_within(std::string_view text, std::size_t limit = max_json_depth);

}
