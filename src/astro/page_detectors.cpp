/*
 * Scans source text for known patterns to tell whether a page renders a collection entry and which
 * collections it asks for, without building a syntax tree. `renders_through_component` ties the
 * detectors together: it narrows the page's imports with `spreads_props`, reads the component's
 * file and puts its script and text through `renders_entry`. `collection_calls` takes a literal
 * argument as it stands and resolves a variable by searching back through the text before the
 * call. The functions share no state, and text that fits no pattern counts as no match.
 */
#include "astro/page_detectors.hpp"

#include "files/read_text.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>

namespace velk::astro {

namespace {

bool is_quote(char c)
{
    return c == '"' || c == '\'' || c == '`';
}

// The literal opened by the quote at `at`, up to the next same quote (escapes are not honoured); nothing
// when it is unclosed, empty or interpolates.
std::optional<std::string_view> quoted_name(std::string_view text, std::size_t at)
{
    auto const end = text.find(text[at], at + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    auto const name = text.substr(at + 1, end - at - 1);
    // The value of an interpolated name is known only at run time, so it cannot be read from the
    // text.
    if (name.empty() || name.contains("${"))
        return std::nullopt;
    return name;
}

void append_new(std::vector<std::string>& names, std::string_view name)
{
    if (std::ranges::find(names, name) == names.end())
        names.emplace_back(name);
}

// The position after a type annotation that starts at `from`: at a ",", ")" or "=" outside the brackets
// it opens, or at `limit`.
std::size_t skip_type_annotation(std::string_view text, std::size_t from, std::size_t limit)
{
    std::size_t depth = 0;
    auto i = from;
    while (i < limit) {
        auto const c = text[i];
        // The arrow is passed as a pair: its `=` must not end the annotation, nor its `>` close a
        // bracket. In `x: () => void = "blog"` the scan therefore stops at the `=` before the
        // literal.
        if (c == '=' && i + 1 < text.size() && text[i + 1] == '>') {
            i += 2;
            continue;
        }
        // Tested before the depth changes, so a `)` at depth 0 ends the parameter list around the
        // annotation instead of closing a bracket of the type.
        if (depth == 0 && (c == ',' || c == ')' || c == '='))
            break;
        if (c == '(' || c == '<' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == '>' || c == ']' || c == '}') && depth > 0)
            --depth;
        ++i;
    }
    return i;
}

// The string literal that an earlier `x = "..."` (a declaration, a default parameter value, typed or not)
// gives the variable `x` used at `use`.
std::optional<std::string_view> literal_value_before(std::string_view text, std::string_view x, std::size_t use)
{
    // Cutting the text at `use` keeps the offsets valid in `text`. In `const name = "blog";
    // load(name); getCollection(name)` the walk from the back passes over `load(name)`, which no
    // `=` follows, and the declaration then gives "blog".
    auto const occurrences = find_word(text.substr(0, use), x);
    for (auto it = occurrences.rbegin(); it != occurrences.rend(); ++it) {
        auto p = *it + x.size();
        if (p < text.size() && text[p] == '?')
            ++p;
        p = skip_ascii_space(text, p);
        if (p < text.size() && text[p] == ':')
            p = skip_type_annotation(text, p + 1, use);
        // `==` is a comparison and `=>` an arrow function; neither gives the variable a value.
        if (p + 1 >= text.size() || text[p] != '=' || text[p + 1] == '=' || text[p + 1] == '>')
            continue;
        p = skip_ascii_space(text, p + 1);
        if (p >= text.size() || !is_quote(text[p]))
            continue;
        if (auto value = quoted_name(text, p))
            return value;
    }
    return std::nullopt;
}

}

bool renders_entry(std::string_view script, std::string_view text)
{
    for (auto const at : find_word(script, "render")) {
        auto const next = skip_ascii_space(script, at + 6);
        if (next < script.size() && script[next] == '(')
            return true;
    }
    if (!find_word(script, "Content").empty())
        return true;
    // In the whole text the bare word may be prose, so here it needs a `<` or `.` right in front.
    return std::ranges::any_of(find_word(text, "Content"),
        [&](std::size_t at) { return at > 0 && (text[at - 1] == '<' || text[at - 1] == '.'); });
}

bool spreads_props(std::string_view text, std::string_view name)
{
    auto const needle = "<" + std::string(name);
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        auto const end = at + needle.size();
        if (end < text.size()) {
            if (is_word_byte(text[end]) || text[end] == '.')
                continue;
            bool longer_name = false;
            // Four bytes hold the longest UTF-8 sequence, and the first code point alone decides:
            // a letter beyond ASCII right after the name also makes it a longer tag name.
            text::for_each_code_point(text.substr(end, 4), [&, first = true](char32_t c, std::string_view) mutable {
                if (first)
                    longer_name = text::is_alphanumeric(c);
                first = false;
            });
            if (longer_name)
                continue;
        }
        // A tag without a `>` is read to the end of the text.
        auto const close = text.find('>', end);
        auto const rest = text.substr(end, close == std::string_view::npos ? std::string_view::npos : close - end);
        // Dropping the white space lets one search find `{ ...Astro.props }` as well.
        std::string packed;
        text::for_each_code_point(rest, [&](char32_t c, std::string_view bytes) {
            if (!text::is_white_space(c))
                packed += bytes;
        });
        if (packed.contains("{...Astro.props}"))
            return true;
    }
    return false;
}

bool renders_through_component(std::vector<ImportBinding> const& bindings, std::string_view text,
    std::filesystem::path const& folder, std::filesystem::path const& root, std::vector<PathAlias> const& aliases)
{
    for (auto const& binding : bindings) {
        if (binding.imported != "default" || !text::ascii_lower(binding.module).ends_with(".astro"))
            continue;
        // This text test comes before the import is resolved and read, so a component that is not
        // handed the props costs no file access.
        if (!spreads_props(text, binding.local))
            continue;
        auto const file = resolve_import(binding.module, folder, root, aliases);
        if (!file)
            continue;
        auto const component = files::read_file_capped(*file, module_read_cap);
        if (component && renders_entry(astro_frontmatter(*file, *component), *component))
            return true;
    }
    return false;
}

std::vector<std::string> collection_calls(std::string_view text)
{
    std::vector<std::string> names;
    for (auto const at : find_word(text, "getCollection")) {
        auto i = skip_ascii_space(text, at + 13);
        if (i < text.size() && text[i] == '<') {
            // Skips the type arguments, nested ones included. The first `<` raises the depth to 1,
            // so the count cannot drop below zero before the loop ends.
            std::size_t depth = 0;
            auto j = i;
            for (; j < text.size(); ++j) {
                if (text[j] == '<')
                    ++depth;
                else if (text[j] == '>' && --depth == 0)
                    break;
            }
            if (j >= text.size())
                continue;
            i = skip_ascii_space(text, j + 1);
        }
        if (i >= text.size() || text[i] != '(')
            continue;
        i = skip_ascii_space(text, i + 1);
        if (i >= text.size())
            continue;
        // A literal that `quoted_name` refuses ends the work on this call; it is not tried as a
        // variable.
        if (is_quote(text[i])) {
            if (auto name = quoted_name(text, i))
                append_new(names, *name);
            continue;
        }
        auto end = i;
        while (end < text.size() && is_word_byte(text[end]))
            ++end;
        if (end == i)
            continue;
        // The variable must be the whole argument: for `name.id` or `name + "s"` the literal given
        // to `name` would not be the collection's name.
        auto const after = skip_ascii_space(text, end);
        if (after >= text.size() || (text[after] != ',' && text[after] != ')'))
            continue;
        if (auto value = literal_value_before(text, text.substr(i, end - i), i))
            append_new(names, *value);
    }
    return names;
}

}
