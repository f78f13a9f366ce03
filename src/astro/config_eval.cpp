/*
 * Works out configuration values from JavaScript module text without running it, giving JSON.
 * Evaluation and object walking call each other: one handles literals, ternaries, negation and
 * dotted names, the other follows a member path into an object literal. A name is looked up among
 * the module's declarations, then its destructured locals, then its imports, which continue in the
 * imported file. An empty result means the value could not be determined, while JSON null is a
 * known answer. A depth count passed along the calls ends circular references. The integration
 * lookup at the end uses the same text helpers to pair an integration's `updateConfig` call with a
 * settings file.
 */
#include "astro/config_eval.hpp"

#include "astro/scanners.hpp"
#include "files/read_text.hpp"
#include "lib/json_depth.hpp"
#include "lib/json_text.hpp"
#include "text/utf8_text.hpp"
#include "vault/yaml_to_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velk::astro {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Joins `head` and the parts from index `from` on with dots: "a" with {"b", "c"} from 1 gives
// "a.c". An empty head adds no leading dot.
std::string join_path(std::string_view head, std::vector<std::string> const& parts, std::size_t from = 0)
{
    std::string joined(head);
    for (auto i = from; i < parts.size(); ++i) {
        if (!joined.empty())
            joined += '.';
        joined += parts[i];
    }
    return joined;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal floating-point number taking the whole text: sign, digits with an optional fraction, an
// optional exponent. Spellings of infinity and NaN parse but are not finite, so they give nothing too.
std::optional<double> decimal_number(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++digits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass while "." and "+" stop
    // here.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i]))
            ++i, ++exponent_digits;
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (exponent_digits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // `std::from_chars` accepts a leading minus but not a plus, so the plus is cut off.
    std::string const owned(text.starts_with('+') ? text.substr(1) : text);
    double value = 0;
    auto const [end, error] = std::from_chars(owned.data(), owned.data() + owned.size(), value);
    // A number too large for a double, such as "1e999", gives nothing rather than infinity.
    if (error == std::errc::result_out_of_range)
        return std::nullopt;
    if (error != std::errc() || end != owned.data() + owned.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> read_module(std::string const& path)
{
    return files::read_file_capped(path, module_read_cap);
}

// The member of each part of `path` in turn, from `value`; a missing member, or one asked of something
// that is not an object, is null.
json json_member_path(json value, std::vector<std::string> const& parts, std::size_t from)
{
    for (auto i = from; i < parts.size(); ++i) {
        if (!value.is_object() || !value.contains(parts[i]))
            return nullptr;
        // The member lives inside `value`, so it is copied out before `value` is overwritten.
        value = json(value.at(parts[i]));
    }
    return value;
}

// `rest` is the member path after the local name. `depth` arrives unraised from `config_eval` and
// goes up by one when evaluation moves into the other module, which ends modules that import each
// other in a circle.
std::optional<json> eval_import(ImportBinding const& binding, std::vector<std::string> const& rest,
    ModuleText const& module, EvalContext const& context, int depth)
{
    auto const file = resolve_import(binding.module, module.folder, context.root, context.aliases);
    if (!file)
        return std::nullopt;
    auto const text = read_module(*file);
    if (!text)
        return std::nullopt;
    std::string imported = binding.imported;
    std::size_t next = 0;
    // With a namespace import the first member names the export: for `import * as conf`,
    // `conf.title.en` looks up "title" with "en" left over. The bare namespace has no single
    // value, so it gives nothing.
    if (imported == "*") {
        if (rest.empty())
            return std::nullopt;
        imported = rest[0];
        next = 1;
    }
    fs::path const file_path(*file);
    auto const extension = file_path.extension().string();
    if (is_json_extension(extension.empty() ? std::optional<std::string_view>() : std::string_view(extension).substr(1))) {
        auto document = parse_json_within(*text);
        if (!document)
            return std::nullopt;
        // A default import stands for the whole JSON document, a named one for that top-level
        // member. A member that does not exist comes out as null, not as a failure.
        json start = imported == "default" ? std::move(*document) : json_member_path(std::move(*document), { imported }, 0);
        return json_member_path(std::move(start), rest, next);
    }
    auto const script = astro_frontmatter(file_path, *text);
    // The folder passed on is that of the imported file, so its own relative imports resolve from
    // there.
    return config_eval(join_path(imported, rest, next), { script, file_path.parent_path() }, context, depth + 1);
}

}

// Splits at the first top-level "?" and the ":" that belongs to it. In `a ? b ? 1 : 2 : 3` the
// second "?" raises `nested` to 1, the first ":" lowers it to 0 and the second ":" splits, giving
// `a`, `b ? 1 : 2` and `3`. The pieces are untrimmed views into `text`, which must outlive them.
std::optional<std::tuple<std::string_view, std::string_view, std::string_view>> split_ternary(std::string_view text)
{
    TopLevelScan scan { .escapes = true };
    std::optional<std::size_t> question;
    std::size_t nested = 0;
    for (std::size_t i = 0; i < text.size();) {
        char const c = text[i];
        if (scan.at_top() && c == '?') {
            if (i + 1 < text.size() && (text[i + 1] == '.' || text[i + 1] == '?')) {
                i += 2;
                continue;
            }
            if (!question)
                question = i;
            else
                ++nested;
        } else if (scan.at_top() && c == ':' && question) {
            if (nested == 0)
                return std::tuple { text.substr(0, *question), text.substr(*question + 1, i - *question - 1), text.substr(i + 1) };
            --nested;
        }
        i += scan.feed(text, i);
    }
    return std::nullopt;
}

// Turns a destructured local back into a member expression. With `const { site: cfg = {} } =
// config;` the name "cfg" gives "config.site", which the caller evaluates in place of the name.
std::optional<std::string> local_binding_expr(std::string_view module, std::string_view name)
{
    for (auto const keyword : { std::string_view("const"), std::string_view("let"), std::string_view("var") }) {
        for (auto const at : find_word(module, keyword)) {
            auto const open = skip_ascii_space(module, at + keyword.size());
            if (open >= module.size() || module[open] != '{')
                continue;
            auto const after = find_closing_bracket(module, open);
            if (!after)
                continue;
            auto const equals = skip_ascii_space(module, *after);
            // A doubled "=" is a comparison, not an initialiser.
            if (equals >= module.size() || module[equals] != '=' || (equals + 1 < module.size() && module[equals + 1] == '='))
                continue;
            // The initialiser is taken up to the first line break or semicolon, or to the end of
            // the text when neither follows.
            auto const init_end = module.find_first_of("\n;", equals + 1);
            auto const initialiser = trim(module.substr(equals + 1,
                init_end == std::string_view::npos ? std::string_view::npos : init_end - equals - 1));
            auto const pattern = module.substr(open + 1, *after - 1 - (open + 1));
            for (auto piece : split_top_level(pattern)) {
                // The default is cut off before the colon is looked for, so a colon inside the
                // default cannot be taken for the renaming one. The default itself plays no part
                // in the result.
                if (auto const default_at = piece.find('='); default_at != std::string_view::npos)
                    piece = piece.substr(0, default_at);
                piece = trim(piece);
                auto key = piece;
                auto local = piece;
                if (auto const colon = find_top_level_colon(piece)) {
                    key = trim(piece.substr(0, *colon));
                    local = trim(piece.substr(*colon + 1));
                }
                if (local == name && is_js_identifier(key))
                    return std::string(initialiser) + "." + std::string(key);
            }
        }
    }
    return std::nullopt;
}

// The order of the tests matters: literals come first, so that dots and question marks inside
// strings and numbers are not read as operators, and the dotted name comes last.
std::optional<json> config_eval(std::string_view expression, ModuleText const& module, EvalContext const& context, int depth)
{
    // The limit itself is still evaluated; the level after it gives nothing.
    if (depth > max_eval_depth)
        return std::nullopt;
    auto text = trim(expression);
    while (text.ends_with(';'))
        text.remove_suffix(1);
    text = trim(text);
    if (text.ends_with("as const"))
        text = trim(text.substr(0, text.size() - 8));

    if (auto const string = unquote_js_string(text))
        return json(*string);
    if (text == "false" || text == "true")
        return json(text == "true");
    // Both spellings become JSON null, a known value that tests as false, unlike an empty result,
    // which makes a surrounding ternary or negation fail.
    if (text == "null" || text == "undefined")
        return json(nullptr);
    {
        // Infinity and NaN have no JSON form. Stopping here in any letter case keeps them from
        // being looked up as variable names further down.
        auto lower = text::ascii_lower(text);
        if (!lower.empty() && (lower[0] == '+' || lower[0] == '-'))
            lower.erase(0, 1);
        if (lower == "inf" || lower == "infinity" || lower == "nan")
            return std::nullopt;
    }
    if (auto const number = decimal_number(text))
        return json(*number);
    // Comes before the "!" test because negation binds tighter: `!a ? b : c` negates `a` alone.
    // The branch not chosen is left unevaluated, so it may hold something that cannot be resolved.
    if (auto const ternary = split_ternary(text)) {
        auto const& [condition, first, second] = *ternary;
        auto const test = config_eval(condition, module, context, depth + 1);
        if (!test)
            return std::nullopt;
        return config_eval(json_truthy(*test) ? first : second, module, context, depth + 1);
    }
    if (text.starts_with('!')) {
        auto const operand = config_eval(text.substr(1), module, context, depth + 1);
        if (!operand)
            return std::nullopt;
        return json(!json_truthy(*operand));
    }

    std::vector<std::string> parts;
    // The `<=` gives even an empty text one pass, so `parts` holds a head once the loop ends. A
    // trailing dot yields a last, empty part.
    for (std::size_t start = 0; start <= text.size();) {
        auto end = text.find('.', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto const part = trim(text.substr(start, end - start));
        if (!is_js_identifier(part))
            return std::nullopt;
        parts.emplace_back(part);
        start = end + 1;
    }
    auto const& head = parts.front();
    std::vector<std::string> const rest(parts.begin() + 1, parts.end());

    // A declaration in the module settles the name: if no value can be read from it, the result is
    // nothing and the imports are not tried.
    if (auto const block = declares(module.text, head)) {
        auto const value = exported_value_expr(*block);
        if (!value)
            return std::nullopt;
        return config_walk(*value, rest, module, context, depth + 1);
    }
    // The rest of the path is put back behind the binding: `cfg.title` with `cfg` bound to
    // `config.site` is evaluated as `config.site.title`.
    if (auto const bound = local_binding_expr(module.text, head))
        return config_eval(join_path(*bound, rest), module, context, depth + 1);
    for (auto const& binding : import_bindings(module.text)) {
        if (binding.local == head)
            return eval_import(binding, rest, module, context, depth);
    }
    return std::nullopt;
}

// Follows `path` into an object literal one member at a time. Each step into a found property
// shortens the path, so `depth` can stay the same there; a spread keeps the full path and raises
// it.
std::optional<json> config_walk(std::string_view expression, std::vector<std::string> const& path,
    ModuleText const& module, EvalContext const& context, int depth)
{
    auto const text = trim(expression);
    if (path.empty())
        return config_eval(text, module, context, depth);
    if (depth > max_eval_depth)
        return std::nullopt;

    // A call by a plain name whose first argument is an object literal is seen as that object, so
    // `defineConfig({ site: "x" })` is walked like `{ site: "x" }`.
    std::optional<std::string_view> literal;
    if (text.starts_with('{')) {
        literal = text;
    } else if (auto const paren = text.find('('); paren != std::string_view::npos) {
        auto const after = text.substr(paren + 1);
        auto const argument = after.substr(std::min(skip_ascii_space(after, 0), after.size()));
        if (is_js_identifier(trim(text.substr(0, paren))) && argument.starts_with('{'))
            literal = argument;
    }
    if (literal) {
        if (auto const body = find_brace_block(*literal, 0)) {
            if (auto const value = object_property(*body, path.front())) {
                std::vector<std::string> const rest(path.begin() + 1, path.end());
                return config_walk(*value, rest, module, context, depth);
            }
            std::vector<std::string_view> spreads;
            for (auto const piece : split_top_level(*body)) {
                auto const trimmed = trim(piece);
                if (trimmed.starts_with("..."))
                    spreads.push_back(trimmed.substr(3));
            }
            // With no spread in the literal, a property not found is certainly absent, which is a
            // known null.
            if (spreads.empty())
                return json(nullptr);
            // Goes from the last spread to the first, as a later spread overrides an earlier one
            // in JavaScript: in `{ ...base, ...extra }` the value from `extra` is preferred. A
            // null or unresolved answer passes the question to the spread before it.
            for (auto spread = spreads.rbegin(); spread != spreads.rend(); ++spread) {
                auto const value = config_walk(*spread, path, module, context, depth + 1);
                if (value && !value->is_null())
                    return value;
            }
            return std::nullopt;
        }
    }
    // Anything other than an object literal is handed back as a longer name: `site` with path
    // {"title"} is evaluated as `site.title`.
    return config_eval(join_path(text, path), module, context, depth);
}

// The value text of the first property called `key` at any nesting level of `text`, unlike
// `object_property`, which is given one object's body.
std::optional<std::string_view> config_key_expr(std::string_view text, std::string_view key)
{
    for (auto const at : find_word(text, key)) {
        auto before = text.substr(0, at);
        while (!before.empty() && is_ascii_space(before.back()))
            before.remove_suffix(1);
        // A property name follows "{" or ",". This passes over the same word used as a member, as
        // in `x.site`, or as a value after a colon.
        if (before.empty() || (before.back() != '{' && before.back() != ','))
            continue;
        auto const next = skip_ascii_space(text, at + key.size());
        // Shorthand `{ site }` stands for `site: site`, so the key is its own expression. The view
        // returned here points into `key`, not into `text`, so both have to outlive the result.
        if (next < text.size() && (text[next] == ',' || text[next] == '}'))
            return key;
        if (next >= text.size() || text[next] != ':')
            continue;
        // The value runs to the first comma or closing bracket outside quotes and brackets.
        TopLevelScan scan { .escapes = true };
        std::size_t i = next + 1;
        while (i < text.size() && !(scan.at_top() && (text[i] == ',' || is_closing_bracket(text[i]))))
            i += scan.feed(text, i);
        return trim(text.substr(next + 1, std::min(i, text.size()) - next - 1));
    }
    return std::nullopt;
}

namespace {

// The position of the `{` of a call `name ( {` starting at `at` (after the name), or nothing.
std::optional<std::size_t> call_object_at(std::string_view text, std::size_t after_name)
{
    auto const paren = skip_ascii_space(text, after_name);
    if (paren >= text.size() || text[paren] != '(')
        return std::nullopt;
    auto const brace = skip_ascii_space(text, paren + 1);
    if (brace >= text.size() || text[brace] != '{')
        return std::nullopt;
    return brace;
}

bool is_settings_file_name(std::string_view name)
{
    auto const lower = text::ascii_lower(name);
    return lower.ends_with(".yaml") || lower.ends_with(".yml") || lower.ends_with(".json");
}

}

// Takes each import of the config in turn and wants two things: a call `updateConfig({ ... })` in
// the imported file that sets `key`, and a call of the imported name in the config with a settings
// file among its options. The first import that leads to a stored value wins; a step that fails
// moves on to the next candidate.
std::optional<IntegrationSetting> integration_setting(std::string_view stripped_config, std::string_view key,
    EvalContext const& context)
{
    for (auto const& binding : import_bindings(stripped_config)) {
        // Relative imports are resolved from the project root, as the config's own folder is not
        // passed in.
        auto const file = resolve_import(binding.module, context.root, context.root, context.aliases);
        if (!file)
            continue;
        auto const text = read_module(*file);
        if (!text)
            continue;
        auto const script = astro_frontmatter(*file, *text);
        std::optional<std::string_view> expression;
        for (auto const at : find_word(script, "updateConfig")) {
            auto const brace = call_object_at(script, at + 12);
            if (!brace)
                continue;
            auto const body = find_brace_block(script, *brace);
            if (!body)
                continue;
            if ((expression = object_property(*body, key)))
                break;
        }
        if (!expression)
            continue;

        // The name also occurs in its own import statement; the test for a call with an object
        // argument passes over that.
        for (auto const at : find_word(stripped_config, binding.local)) {
            auto const brace = call_object_at(stripped_config, at + binding.local.size());
            if (!brace)
                continue;
            auto const options = find_brace_block(stripped_config, *brace);
            if (!options)
                continue;
            for (auto const piece : split_top_level(*options)) {
                auto const colon = find_top_level_colon(piece);
                if (!colon)
                    continue;
                auto settings_name = unquote_js_string(piece.substr(*colon + 1));
                if (!settings_name || !is_settings_file_name(*settings_name))
                    continue;
                // A bare "settings.yaml" would read as a package name, so it is made relative.
                // Names that begin with a dot, such as "../site.json", stay as they are, and the
                // empty alias list keeps aliases from applying.
                if (!settings_name->starts_with('.'))
                    settings_name = "./" + *settings_name;
                auto const settings_file = resolve_import(*settings_name, context.root, context.root, {});
                if (!settings_file)
                    continue;
                auto const settings_text = read_module(*settings_file);
                if (!settings_text)
                    continue;
                // JSON settings go through the YAML reader as well, so both kinds share one path.
                auto const document = vault::yaml_to_json(*settings_text);
                if (!document || !document->is_object())
                    continue;
                // The `site` section comes first: with `site: { title: A }` and a top-level
                // `title: B`, the key "title" gives A. At the top level an object under the key is
                // passed over, while in `site` a value of any kind is taken.
                json const* found = nullptr;
                auto const site = document->find("site");
                std::string const key_text(key);
                if (site != document->end() && site->is_object() && site->contains(key_text))
                    found = &site->at(key_text);
                else if (auto const own = document->find(key_text); own != document->end() && !own->is_object())
                    found = &*own;
                // The expression is a view into text local to this loop, so it is copied into the
                // result.
                if (found)
                    return IntegrationSetting { *found, std::string(trim(*expression)) };
            }
        }
    }
    return std::nullopt;
}

}
