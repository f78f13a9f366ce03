/*
 * Picks a few facts out of JavaScript source by text search, without a real parser. The constant
 * and list readers both start from the position declaration_end finds, then walk forward by
 * characters. The list reader leans on the two skip functions, which return where scanning should
 * resume and never a position past the end of the text, so its loop can use their results
 * directly.
 */
#include "theme_update/update_script.hpp"

namespace velk::theme_update {

namespace {

bool is_quote(char c)
{
    return c == '"' || c == '\'' || c == '`';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The position just after NAME in the first `const NAME` followed by a space, a tab or "=" (so PRODUCT_ID is
// not taken for PRODUCT).
std::optional<std::size_t> declaration_end(std::string_view script, std::string_view name)
{
    auto const needle = "const " + std::string(name);
    // A hit with the wrong character after it does not end the search: for PRODUCT, "const
    // PRODUCT_ID" is passed over and a later "const PRODUCT =" is still found.
    for (auto at = script.find(needle); at != std::string_view::npos; at = script.find(needle, at + 1)) {
        auto const end = at + needle.size();
        if (end < script.size() && (script[end] == ' ' || script[end] == '\t' || script[end] == '='))
            return end;
    }
    return std::nullopt;
}

std::size_t skip_spaces(std::string_view text, std::size_t position)
{
    while (position < text.size() && is_space(text[position]))
        ++position;
    return position;
}

}

std::optional<std::string> script_const(std::string_view script, std::string_view name)
{
    auto const end = declaration_end(script, name);
    if (!end)
        return std::nullopt;
    auto position = skip_spaces(script, *end);
    if (position >= script.size() || script[position] != '=')
        return std::nullopt;
    position = skip_spaces(script, position + 1);
    if (position >= script.size() || !is_quote(script[position]))
        return std::nullopt;
    // Searches for the same quote character that opened the value, so "it's" in double quotes
    // keeps its apostrophe. Backslashes have no special meaning here.
    auto const close = script.find(script[position], position + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return std::string(script.substr(position + 1, close - position - 1));
}

std::vector<std::string> script_user_paths(std::string_view script)
{
    std::vector<std::string> paths;
    auto const end = declaration_end(script, "USER_PATHS");
    if (!end)
        return paths;
    auto const open = script.find('[', *end);
    if (open == std::string_view::npos)
        return paths;
    for (auto position = open + 1; position < script.size();) {
        auto const c = script[position];
        if (is_quote(c)) {
            auto const after = skip_string_literal(script, position);
            // The length test matters for a lone quote at a line end: there `after` is position +
            // 1 and the character before it is the opening quote itself, so the length below would
            // wrap around. For 'ab' at 10, `after` is 14 and the two characters from 11 are taken.
            if (after >= position + 2 && script[after - 1] == c)
                paths.emplace_back(script.substr(position + 1, after - position - 2));
            position = after;
        } else if (c == '/' && position + 1 < script.size() && script[position + 1] == '*') {
            // Comments are skipped whole so that a quote or "]" inside one neither adds a path nor
            // ends the list.
            position = skip_block_comment(script, position);
        } else if (c == '/' && position + 1 < script.size() && script[position + 1] == '/') {
            auto const line_end = script.find('\n', position);
            position = line_end == std::string_view::npos ? script.size() : line_end;
        } else if (c == ']') {
            break;
        } else {
            ++position;
        }
    }
    return paths;
}

bool script_mentions_version_file(std::string_view script)
{
    return script.find("'VERSION'") != std::string_view::npos || script.find("\"VERSION\"") != std::string_view::npos;
}

std::size_t skip_string_literal(std::string_view text, std::size_t position)
{
    auto const quote = text[position];
    auto i = position + 1;
    while (i < text.size()) {
        auto const c = text[i];
        if (c == '\\') {
            // Steps over the escaped character too, so \' does not close the literal. The step may
            // pass the end of the text; the loop then stops and the text's size is returned.
            i += 2;
        } else if (c == quote) {
            return i + 1;
        } else if (c == '\n' && quote != '`') {
            return i;
        } else if (quote == '`' && c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            // Counts braces so that an inner pair, as in ${f({})}, does not end the expression
            // early. The loop begins on the opening "{", which makes depth 1 before any "}" can
            // lower it.
            std::size_t depth = 0;
            for (i += 1; i < text.size(); ++i) {
                if (text[i] == '{') {
                    ++depth;
                } else if (text[i] == '}' && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else {
            ++i;
        }
    }
    return text.size();
}

std::size_t skip_block_comment(std::string_view text, std::size_t position)
{
    auto const close = position + 2 <= text.size() ? text.find("*/", position + 2) : std::string_view::npos;
    return close == std::string_view::npos ? text.size() : close + 2;
}

}
