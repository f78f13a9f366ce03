/*
 * Reads from a page's route script which entry field or id feeds a route parameter, which leading
 * part of the id is cut off and which ids are filtered out. `params_entry_value` finds the
 * expression behind a parameter, and `slug_field` and `dropped_prefix` interpret it.
 * `not_page_prefixes` and `index_name` instead look for method calls on an entry's id, which
 * `id_receiver` recognises. The work is pattern matching on text: an expression outside the
 * supported forms gives no result, not a guess. No state is kept between calls.
 */
#include "astro/route_fields.hpp"

#include "astro/config_eval.hpp"
#include "astro/learn_routes.hpp"
#include "astro/scanners.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>

namespace velk::astro {

namespace {

// The dot is included so that a member chain such as `post.data.slug` is taken in one piece.
bool is_receiver_byte(char c)
{
    return is_word_byte(c) || c == '.';
}

bool is_quote(char c)
{
    return c == '"' || c == '\'' || c == '`';
}

// An object expression in front of a method call. `text` is a view into the scanned text, and
// `start` lets `negated` look at what precedes it.
struct Receiver {
    std::string_view text;
    std::size_t start;
};

// The receiver of the method named at `at` when it is an entry's id (`post.id.x`, `id.x`), never a
// frontmatter field called id.
std::optional<Receiver> id_receiver(std::string_view text, std::size_t at)
{
    if (at == 0 || text[at - 1] != '.')
        return std::nullopt;
    auto const dot = at - 1;
    auto start = dot;
    while (start > 0 && is_receiver_byte(text[start - 1]))
        --start;
    auto const receiver = text.substr(start, dot - start);
    // `post.data.id` is refused because it contains `.data.`, but a bare `data.id` has no dot in
    // front and passes. The callers must decide about that one: two refuse it, and `scan_match`
    // examines it further.
    if ((receiver != "id" && !receiver.ends_with(".id")) || receiver.contains(".data."))
        return std::nullopt;
    return Receiver { receiver, start };
}

// A `!` before the receiver, white space aside, means that a filter keeps the entries which do not
// match.
bool negated(std::string_view text, std::size_t receiver_start)
{
    return text::trim_end_unicode_space(text.substr(0, receiver_start)).ends_with('!');
}

// The position just after `(` and the white space following the method name at `at`.
std::optional<std::size_t> call_arguments(std::string_view text, std::size_t at, std::size_t name_size)
{
    auto i = skip_ascii_space(text, at + name_size);
    if (i >= text.size() || text[i] != '(')
        return std::nullopt;
    return skip_ascii_space(text, i + 1);
}

// The inner texts of every `params: { ... }` object.
std::vector<std::string_view> params_blocks(std::string_view script)
{
    std::vector<std::string_view> blocks;
    for (auto const at : find_word(script, "params")) {
        // The word must be a property holding an object literal; a shorthand `params` or a read of
        // `params.slug` is passed over.
        auto i = skip_ascii_space(script, at + 6);
        if (i >= script.size() || script[i] != ':')
            continue;
        i = skip_ascii_space(script, i + 1);
        if (i >= script.size() || script[i] != '{')
            continue;
        if (auto block = find_brace_block(script, i))
            blocks.push_back(*block);
    }
    return blocks;
}

bool is_empty_string_literal(std::string_view text)
{
    text = trim(text);
    return text.size() == 2 && is_quote(text[0]) && text[1] == text[0];
}

// The argument of a `(a, "")` call whose second argument is an empty string, given the text just after
// its "(": the first argument, trimmed.
std::optional<std::string_view> removal_pattern(std::string_view text, std::size_t open)
{
    auto const close = find_closing_bracket(text, open);
    if (!close)
        return std::nullopt;
    // `open` is the index of the `(` itself and `*close` is one past the `)`, hence the 2. For
    // `("a/", "")` these are 0 and 10, which leaves the 8 characters `"a/", ""`.
    auto const pieces = split_top_level(text.substr(open + 1, *close - open - 2));
    // With any other second argument the call replaces the match instead of removing it.
    if (pieces.size() != 2 || !is_empty_string_literal(pieces[1]))
        return std::nullopt;
    return trim(pieces[0]);
}

bool all_name_characters(std::string_view text, std::string_view extra)
{
    bool ok = !text.empty();
    text::for_each_code_point(text, [&](char32_t c, std::string_view) {
        // The range test must come before the cast, which keeps just the low byte: U+202D would
        // otherwise turn into `-`. Empty text is refused through the initial value of `ok`.
        if (!text::is_alphanumeric(c) && !(c < 0x80 && extra.contains(static_cast<char>(c))))
            ok = false;
    });
    return ok;
}

std::string unescape_slashes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the backslash alone; the slash is added in the next round, so `docs\/` becomes
        // `docs/`. Other escapes stay, which lets `dropped_prefix` recognise and refuse them.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/')
            continue;
        out += text[i];
    }
    return out;
}

// The end of a regular expression literal's body that starts at `from`: the next "/" that no backslash
// escapes.
std::size_t regex_body_end(std::string_view text, std::size_t from)
{
    for (auto i = from; i < text.size(); ++i) {
        // Together with the loop's own step this passes over the escaped character.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '/')
            return i;
    }
    return std::string_view::npos;
}

// Adds the literal of each negated test on an id: `!post.id.startsWith("_")` yields "_". Without
// the `!` the filter would keep those entries, so the prefix says nothing about what is left out.
void scan_starts_with(std::string_view text, std::vector<std::string>& prefixes)
{
    for (auto const at : find_word(text, "startsWith")) {
        auto const receiver = id_receiver(text, at);
        if (!receiver || receiver->text.starts_with("data.") || !negated(text, receiver->start))
            continue;
        auto const open = call_arguments(text, at, 10);
        // The position can be the end of the text, so it is checked before the character is read.
        if (!open || *open >= text.size() || !is_quote(text[*open]))
            continue;
        auto const end = text.find(text[*open], *open + 1);
        if (end == std::string_view::npos)
            continue;
        auto const prefix = text.substr(*open + 1, end - *open - 1);
        if (!prefix.empty() && !prefix.contains("${") && std::ranges::find(prefixes, prefix) == prefixes.end())
            prefixes.emplace_back(prefix);
    }
}

// Accepts two spellings of the same filter: a negative lookahead, `post.id.match(/^(?!_)/)`, which
// needs no `!`, and a negated plain match, `!post.id.match(/^_/)`. Both yield "_".
void scan_match(std::string_view text, std::vector<std::string>& prefixes)
{
    for (auto const at : find_word(text, "match")) {
        auto const receiver = id_receiver(text, at);
        if (!receiver)
            continue;
        if (receiver->text == "data.id") {
            // A bare `data` is only an entry when it is the parameter of the callback that filters entries.
            auto const before = text.substr(0, receiver->start);
            if (!before.contains("(data) =>") && !before.contains("(data: ") && !before.contains("data =>"))
                continue;
        }
        auto const args = call_arguments(text, at, 5);
        if (!args)
            continue;
        auto const rest = text.substr(*args);
        std::string_view body;
        if (rest.starts_with("/^(?!")) {
            // The body begins after the 5 characters `/^(?!`. In `/^(?!_)/` the closing `)/` is at
            // 6, which leaves the one character at 5.
            auto const end = rest.find(")/", 5);
            if (end == std::string_view::npos)
                continue;
            body = rest.substr(5, end - 5);
        } else {
            if (!negated(text, receiver->start) || !rest.starts_with("/^"))
                continue;
            auto const end = regex_body_end(rest, 2);
            if (end == std::string_view::npos)
                continue;
            body = rest.substr(2, end - 2);
        }
        std::string prefix;
        std::ranges::copy_if(body, std::back_inserter(prefix), [](char c) { return c != '\\'; });
        // Only plain name characters pass, so a body with alternatives or groups, such as `a|b`,
        // is not mistaken for a prefix.
        if (all_name_characters(prefix, "-_.") && std::ranges::find(prefixes, prefix) == prefixes.end())
            prefixes.push_back(std::move(prefix));
    }
}

// The text a `new RegExp(`^...`)` pattern matches at the start, its `${...}` parts evaluated in the
// page's script.
std::optional<std::string> regexp_prefix(std::string_view argument, ModuleText const& module, EvalContext const& context)
{
    argument = trim(argument);
    // The size test keeps a lone backtick from counting as both the opening and the closing one.
    if (argument.size() < 2 || !argument.starts_with('`') || !argument.ends_with('`'))
        return std::nullopt;
    auto pattern = argument.substr(1, argument.size() - 2);
    // Without the anchor the pattern could match anywhere, so it would not describe a prefix.
    if (!pattern.starts_with('^'))
        return std::nullopt;
    pattern.remove_prefix(1);
    std::string out;
    // Copies the text up to each `${`, then the value of the expression. With `lang` being "en",
    // `${lang}/` adds nothing, then "en", and the remaining `/` is added after the loop. One part
    // that does not evaluate to a string gives up the whole prefix.
    while (true) {
        auto const open = pattern.find("${");
        if (open == std::string_view::npos)
            break;
        out += pattern.substr(0, open);
        auto const close = pattern.find('}', open + 2);
        if (close == std::string_view::npos)
            return std::nullopt;
        auto const value = config_eval(pattern.substr(open + 2, close - open - 2), module, context, 0);
        if (!value || !value->is_string())
            return std::nullopt;
        out += value->get<std::string>();
        pattern.remove_prefix(close + 1);
    }
    out += pattern;
    return unescape_slashes(out);
}

}

bool reads_data_field(std::string_view text, std::string_view name)
{
    // The name must be a whole word directly after `.data.`, so `post.data.lang` counts and a
    // variable called `lang` does not.
    return std::ranges::any_of(find_word(text, name),
        [&](std::size_t at) { return text.substr(0, at).ends_with(".data."); });
}

std::optional<std::string> locale_field(std::string_view route_script, std::optional<std::string> const& candidate)
{
    if (!candidate || std::ranges::find(locale_param_names, *candidate) == locale_param_names.end())
        return std::nullopt;
    // The field named like the candidate is preferred; failing that, the first name in list order
    // that the script reads from an entry's data is taken.
    if (reads_data_field(route_script, *candidate))
        return candidate;
    for (auto const name : locale_param_names)
        if (reads_data_field(route_script, name))
            return std::string(name);
    return std::nullopt;
}

// Returns the source text of the expression, not its value. The first `params` object that has the
// property decides. With `{ slug: path }` and `const path = post.id;` the variable is followed one
// step and the result is `post.id`.
std::optional<std::string> params_entry_value(std::string_view route_script, std::string_view param)
{
    for (auto const block : params_blocks(route_script)) {
        auto const property = object_property(block, param);
        if (!property)
            continue;
        auto const value = trim(*property);
        if (!is_js_identifier(value))
            return std::string(value);
        for (auto const at : find_word(route_script, value)) {
            auto const before = text::trim_end_unicode_space(route_script.substr(0, at));
            if (!before.ends_with("const") && !before.ends_with("let") && !before.ends_with("var"))
                continue;
            auto const equals = skip_ascii_space(route_script, at + value.size());
            // Accepts a plain `=` right after the name; `==` and `=>` are no initializers.
            if (equals + 1 >= route_script.size() || route_script[equals] != '='
                || route_script[equals + 1] == '=' || route_script[equals + 1] == '>')
                continue;
            // The initializer is cut at the first line break or semicolon, so of one that spans
            // several lines just the first line is returned.
            auto const initializer = route_script.substr(equals + 1);
            return std::string(trim(initializer.substr(0, initializer.find_first_of("\n;"))));
        }
        // A name without a declaration that fits, such as a callback parameter, stands for itself.
        return std::string(value);
    }
    return std::nullopt;
}

bool params_use_file_path(std::string_view route_script)
{
    return std::ranges::any_of(
        params_blocks(route_script), [](std::string_view block) { return !find_word(block, "filePath").empty(); });
}

std::optional<std::string> slug_field(std::string_view route_script, std::string_view param)
{
    auto const value = params_entry_value(route_script, param);
    if (!value)
        return std::nullopt;
    std::string_view const v = *value;
    auto const lead_end = std::ranges::find_if_not(v, is_receiver_byte) - v.begin();
    auto const lead = v.substr(0, static_cast<std::size_t>(lead_end));
    auto const rest = trim(v.substr(lead.size()));
    // A fallback leaves the field as the main source. Anything else, such as the `()` of a method
    // call, means that the parameter is not the field's plain value.
    if (!rest.empty() && !rest.starts_with("||") && !rest.starts_with("??"))
        return std::nullopt;
    auto const data = lead.rfind(".data.");
    if (data == std::string_view::npos)
        return std::nullopt;
    auto const field = lead.substr(data + 6);
    // What follows the last `.data.` must be a single name; a nested `seo.slug` is refused.
    return is_js_identifier(field) ? std::optional<std::string>(field) : std::nullopt;
}

std::vector<std::string> not_page_prefixes(std::vector<std::string_view> const& texts)
{
    // Both scans add to this one list and check it for repeats, so a prefix found in several texts
    // or in both spellings appears once.
    std::vector<std::string> prefixes;
    for (auto const text : texts) {
        scan_starts_with(text, prefixes);
        scan_match(text, prefixes);
    }
    return prefixes;
}

std::optional<std::string> index_name(std::string_view route_script)
{
    for (auto const at : find_word(route_script, "replace")) {
        auto const receiver = id_receiver(route_script, at);
        if (!receiver || receiver->text.starts_with("data."))
            continue;
        // `removal_pattern` needs the index of the `(` itself, so `call_arguments`, which moves
        // past it, does not fit here.
        auto const open = skip_ascii_space(route_script, at + 7);
        if (open >= route_script.size() || route_script[open] != '(')
            continue;
        auto const pattern = removal_pattern(route_script, open);
        if (!pattern)
            continue;
        auto const value = unquote_js_string(*pattern);
        // `post.id.replace("/index", "")` gives "index". The slash shows that a whole last segment
        // is meant, and a lone "/" fails the character test below, as its name is empty.
        if (!value || !value->starts_with('/'))
            continue;
        auto const name = std::string_view(*value).substr(1);
        if (all_name_characters(name, "-_"))
            return std::string(name);
    }
    return std::nullopt;
}

std::optional<std::string> dropped_prefix(std::string_view route_script, std::string_view param,
    std::string_view page_script, std::filesystem::path const& page_folder, std::filesystem::path const& root,
    std::vector<PathAlias> const& aliases)
{
    auto const value = params_entry_value(route_script, param);
    if (!value)
        return std::nullopt;
    auto const call = value->find(".replace(");
    if (call == std::string::npos)
        return std::nullopt;
    // The `(` is the ninth character of `.replace(`, so it lies 8 after the start of the match.
    auto const pattern = removal_pattern(*value, call + 8);
    if (!pattern)
        return std::nullopt;
    auto const a = *pattern;
    // Three spellings are tried in turn: a string literal, a regular expression anchored with `^`,
    // and a `new RegExp(...)` whose template is evaluated in the page's script. For `/^en\//`, 7
    // characters long, the 4 from index 2 are `en\/`, which unescapes to "en/".
    auto prefix = unquote_js_string(a);
    if (!prefix && a.size() >= 3 && a.starts_with("/^") && a.ends_with('/'))
        prefix = unescape_slashes(a.substr(2, a.size() - 3));
    else if (!prefix && a.starts_with("new RegExp(") && a.ends_with(')'))
        prefix = regexp_prefix(a.substr(11, a.size() - 12), ModuleText { page_script, page_folder },
            EvalContext { root, aliases });
    // The prefix must end in a slash, so that whole folder names are dropped and not the beginning
    // of a name.
    if (!prefix || !prefix->ends_with('/'))
        return std::nullopt;
    auto const head = std::string_view(*prefix).substr(0, prefix->size() - 1);
    // One plain folder name is accepted: "en/" passes with the head "en", while "docs/en/" and
    // heads that still hold pattern signs are refused. The prefix is returned with its slash.
    if (head.empty() || head.find_first_of("/*+?([\\.") != std::string_view::npos)
        return std::nullopt;
    return prefix;
}

}
