/*
 * Writes a JSON value as YAML on one line, calling itself for the items of an array. A string
 * stays bare only if it passes the character rules, the word list and a trial read through
 * `yaml_to_json`; otherwise it becomes a JSON string literal. Objects are dumped whole, so strings
 * inside them are always quoted.
 */
#include "vault/yaml_inline.hpp"

#include "text/utf8_text.hpp"
#include "vault/yaml_to_json.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace velk::vault {

namespace {

bool is_bare_punctuation(char32_t c)
{
    // The comma and brackets must stay out, because array items follow the same rule: a bare a,b
    // inside a list would read back as two items, and the trial read, which sees the text alone,
    // would not notice.
    constexpr std::u32string_view allowed = U" !&'()+-./?_";
    return allowed.find(c) != std::u32string_view::npos;
}

bool is_reserved_word(std::string const& text)
{
    // `yaml_to_json` reads words such as "yes", "on" and "y" as plain text, so the trial read
    // would let them through, but YAML 1.1 readers can take them for booleans.
    constexpr std::array<std::string_view, 10> words { "true", "false", "yes", "no", "on", "off", "y", "n", "null", "~" };
    auto const lower = text::ascii_lower(text);
    for (auto word : words)
        if (lower == word)
            return true;
    return false;
}

bool can_be_bare(std::string const& text)
{
    if (text.empty() || !text::is_valid_utf8(text))
        return false;
    bool first = true;
    bool ok = true;
    char32_t last = 0;
    text::for_each_code_point(text, [&](char32_t c, std::string_view) {
        if (first && !(text::is_alphabetic(c) || c == U'_'))
            ok = false;
        if (!text::is_alphanumeric(c) && !is_bare_punctuation(c))
            ok = false;
        first = false;
        last = c;
    });
    if (!ok || text::is_white_space(last) || is_reserved_word(text))
        return false;
    // The last word goes to the YAML reader itself: whatever it would not give back must be quoted.
    auto const read_back = yaml_to_json(text);
    return read_back && read_back->is_string() && read_back->get_ref<std::string const&>() == text;
}

std::string quoted(std::string const& text)
{
    try {
        return nlohmann::json(text).dump();
    } catch (nlohmann::json::exception const&) {
        // Only invalid UTF-8 gets here; the interface never sends it.
        return "\"\"";
    }
}

}

std::string yaml_inline_value(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        // An infinite or NaN float is dumped as null.
        return value.dump();
    case nlohmann::json::value_t::array: {
        std::string text = "[";
        for (auto const& item : value) {
            // Longer than the opening bracket means an item came before; no item is written as
            // empty text, since an empty string becomes a pair of quotes.
            if (text.size() > 1)
                text += ", ";
            text += yaml_inline_value(item);
        }
        return text + "]";
    }
    case nlohmann::json::value_t::object:
        try {
            return value.dump();
        } catch (nlohmann::json::exception const&) {
            return "null";
        }
    case nlohmann::json::value_t::string: {
        auto const& text = value.get_ref<std::string const&>();
        return can_be_bare(text) ? text : quoted(text);
    }
    default:
        return "null";
    }
}

}
