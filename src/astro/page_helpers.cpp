/*
 * Finds the source of the imported functions that a route script calls. `page_helpers` drives the
 * work: `called_names` lists the calls, `route_helpers` orders them, and the import bindings turn
 * each name into a file and a target name. `find_helper_module` then searches that file and its
 * re-exports for the declaration, and `declaration_texts` collects it along with the functions it
 * calls in the same module. Both recursions are bounded by a depth, and a name that cannot be
 * resolved or read is skipped, so the result may be shorter than the list of calls.
 */
#include "astro/page_helpers.hpp"

#include "astro/page_detectors.hpp"
#include "astro/scanners.hpp"
#include "files/read_text.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

// Words that can stand before a `(` without being the name of a called function; `called_names`
// would otherwise report `if (x)` as a call of `if`. The array size has to follow the list, since
// a size too large would leave empty entries.
constexpr std::array<std::string_view, 12> call_keywords { "if", "for", "while", "switch", "catch", "function",
    "return", "typeof", "await", "new", "super", "import" };

bool starts_identifier(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

// Deepest level of same-module calls gathered below a helper's own declaration.
constexpr int max_call_level = 3;
// Re-export hops followed beyond the module a page imports from.
constexpr int max_reexport_depth = 1;

// Adds `block` and, depth first, the blocks of the functions it calls. The block is stored before
// the depth test, so one at depth 4 is still kept while its own calls are not followed.
void gather_declarations(std::string_view module, std::string_view block, int depth,
    std::vector<std::string>& seen, std::vector<std::string>& texts)
{
    texts.emplace_back(block);
    if (depth > max_call_level)
        return;
    for (auto const& called : called_names(block)) {
        // A dotted name is a method of some object, not a function that the module declares under
        // that name.
        if (called.contains('.') || std::ranges::find(seen, called) != seen.end())
            continue;
        // Marked before the descent, so functions that call each other do not recurse for ever,
        // and marked even when undeclared, so the module is not searched for the name again.
        seen.push_back(called);
        if (auto inner = declares(module, called))
            gather_declarations(module, *inner, depth + 1, seen, texts);
    }
}

std::vector<std::string_view> split_on_comma(std::string_view text)
{
    std::vector<std::string_view> pieces;
    for (auto comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        pieces.push_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    // The rest after the last comma is a piece too, even when empty: `a, b,` gives `a`, ` b` and
    // an empty piece, which `reexports_of` has to tolerate.
    pieces.push_back(text);
    return pieces;
}

// A place to continue the search. The field order matters: `reexports_of` fills it by position and
// `find_helper_module` unpacks it the same way.
struct Reexport {
    std::string target;
    std::string specifier;
};

// The re-exports of `script` that could bring in `name`, as (name in the other module, specifier).
std::vector<Reexport> reexports_of(std::string_view script, std::string_view name)
{
    std::vector<Reexport> found;
    for (auto const at : find_word(script, "export")) {
        auto i = skip_ascii_space(script, at + 6);
        if (i >= script.size())
            continue;
        std::optional<std::string> target;
        if (script[i] == '{') {
            auto const close = script.find('}', i + 1);
            if (close == std::string_view::npos)
                continue;
            for (auto piece : split_on_comma(script.substr(i + 1, close - i - 1))) {
                piece = trim(piece);
                // A type marker is not part of the name and would spoil the comparison below.
                while (piece.starts_with("type "))
                    piece = trim(piece.substr(5));
                // Without ` as ` both names are the same. For `{ getPosts as loadPosts }` and a
                // wanted `loadPosts`, the exported name matches and the search goes on for
                // `getPosts`.
                auto local = piece;
                auto exported = piece;
                if (auto const as = piece.find(" as "); as != std::string_view::npos) {
                    local = trim(piece.substr(0, as));
                    exported = trim(piece.substr(as + 4));
                }
                if (exported == name && !local.empty())
                    target = std::string(local);
            }
            i = close + 1;
        } else if (script[i] == '*') {
            // `export * as ns from` exports one namespace object, not the other module's names, so
            // it cannot bring in `name` itself.
            if (script.substr(skip_ascii_space(script, i + 1)).starts_with("as"))
                continue;
            // A star does not tell which names it carries, so this is just a candidate;
            // `find_helper_module` checks it by reading the module.
            target = std::string(name);
            i += 1;
        }
        if (!target)
            continue;
        i = skip_ascii_space(script, i);
        // A list without `from` exports the module's own names and leads to no other file.
        if (!script.substr(i).starts_with("from"))
            continue;
        i = skip_ascii_space(script, i + 4);
        if (i >= script.size() || (script[i] != '"' && script[i] != '\''))
            continue;
        auto const end = script.find(script[i], i + 1);
        if (end == std::string_view::npos)
            continue;
        found.push_back({ std::move(*target), std::string(script.substr(i + 1, end - i - 1)) });
    }
    return found;
}

}

std::optional<std::string> Helper::collection(std::vector<std::string> const& candidates) const
{
    auto const lower_name = text::ascii_lower(name);
    std::optional<std::string> best;
    auto best_at = std::string::npos;
    for (auto const& candidate : candidates) {
        // A candidate that is missing gives `npos`, which is never below `best_at`, so it cannot
        // win. In "getblogposts" the candidate "posts" is found at 7 and "blog" at 3, so "blog"
        // replaces "posts".
        auto const at = lower_name.find(text::ascii_lower(candidate));
        if (at < best_at) {
            best_at = at;
            best = candidate;
        }
    }
    return best;
}

std::vector<std::string> called_names(std::string_view text)
{
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < text.size()) {
        // A name starts where no word byte precedes it; otherwise the tail of a longer word would
        // be taken for a name.
        if (!starts_identifier(text[i]) || (i > 0 && is_word_byte(text[i - 1]))) {
            ++i;
            continue;
        }
        auto const start = i;
        while (i < text.size() && is_word_byte(text[i]))
            ++i;
        auto const after = skip_ascii_space(text, i);
        if (after >= text.size() || text[after] != '(')
            continue;
        auto const identifier = text.substr(start, i - start);
        std::string name;
        if (start > 0 && text[start - 1] == '.') {
            auto object_start = start - 1;
            while (object_start > 0 && is_word_byte(text[object_start - 1]))
                --object_start;
            auto const object = text.substr(object_start, start - 1 - object_start);
            // One object in front is supported. The object is empty in `load().then(`, where a `)`
            // precedes the dot, and in `a.b.c(` it follows another dot; both calls are left out.
            // `page_helpers` can thus split a name at its first dot.
            if (object.empty() || (object_start > 0 && text[object_start - 1] == '.'))
                continue;
            name = std::string(object) + "." + std::string(identifier);
        } else if (std::ranges::find(call_keywords, identifier) == call_keywords.end()) {
            name = identifier;
        } else {
            continue;
        }
        if (std::ranges::find(names, name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

bool standalone_call(std::string_view text, std::string_view name)
{
    auto const dot = name.rfind('.');
    auto const tail = dot == std::string_view::npos ? name : name.substr(dot + 1);
    bool seen = false;
    // Searches for the part after the last dot and compares the full name backwards from its end.
    // For `api.load`, a `load` at 10 ends at 14, so the name has to start at 6. The size test
    // keeps that subtraction from wrapping near the start of the text.
    for (auto const at : find_word(text, tail)) {
        auto const end = at + tail.size();
        if (end < name.size())
            continue;
        auto const start = end - name.size();
        if (text.substr(start, name.size()) != name)
            continue;
        if (start > 0 && (is_word_byte(text[start - 1]) || text[start - 1] == '.'))
            continue;
        auto const open = skip_ascii_space(text, end);
        if (open >= text.size() || text[open] != '(')
            continue;

        auto back = start;
        auto const skip_back = [&] {
            while (back > 0 && is_ascii_space(text[back - 1]))
                --back;
        };
        skip_back();
        // With `back` at 5 the text begins with `await`; otherwise there are at least 6 bytes, so
        // the byte before the word can be read. It must not be a word byte, or a name ending in
        // "await" would match.
        if (text.substr(0, back).ends_with("await") && (back == 5 || !is_word_byte(text[back - 6]))) {
            back -= 5;
            skip_back();
        }
        // The step back also crosses line breaks, so the last visible character decides: after
        // `=`, `(` or `return` the result of the call is used.
        bool const starts_statement = back == 0 || text[back - 1] == ';' || text[back - 1] == '{' || text[back - 1] == '}';

        auto const close = find_closing_bracket(text, open);
        if (!close)
            return false;
        auto after = *close;
        // Stops at a line break, which counts as the end of the statement. `*close` is already
        // past the `)`.
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
            ++after;
        bool const ends_statement = after >= text.size() || text[after] == '\n' || text[after] == '\r'
            || text[after] == ';' || text[after] == '}';
        // One call whose result is used settles the answer for the name.
        if (!ends_statement || !starts_statement)
            return false;
        seen = true;
    }
    return seen;
}

std::vector<std::string> route_helpers(std::string_view route_script, std::vector<std::string> names)
{
    // False sorts before true, and the stable sort keeps the order within both groups. For
    // `warm(); const p = load();` the names `warm`, `load` become `load`, `warm`.
    std::ranges::stable_sort(names, {}, [&](std::string const& name) { return standalone_call(route_script, name); });
    return names;
}

std::vector<std::string> declaration_texts(std::string_view module, std::string_view name)
{
    std::string wanted(name);
    // For `export default getPosts;` the block found is just the export statement. Stripping its
    // keywords (14 characters) and semicolon leaves `getPosts`, whose own declaration is then
    // wanted. A function written in place is no identifier, so `default` stays.
    if (wanted == "default") {
        if (auto const block = declares(module, "default")) {
            auto value = trim(*block);
            while (value.starts_with("export default"))
                value = trim(value.substr(14));
            while (value.ends_with(';'))
                value.remove_suffix(1);
            value = trim(value);
            if (is_js_identifier(value))
                wanted = value;
        }
    }
    std::vector<std::string> texts;
    auto const block = declares(module, wanted);
    // An empty result means that the name is not declared here; `find_helper_module` and
    // `page_helpers` both rely on that.
    if (!block)
        return texts;
    // Starting with the function's own name keeps a recursive function from being gathered twice.
    std::vector<std::string> seen { wanted };
    gather_declarations(module, *block, 0, seen, texts);
    return texts;
}

std::optional<HelperModule> find_helper_module(fs::path const& path, std::string_view text, std::string_view name,
    fs::path const& root, std::vector<PathAlias> const& aliases, int depth)
{
    auto script = astro_frontmatter(path, text);
    if (!declaration_texts(script, name).empty())
        return HelperModule { std::move(script), std::string(name) };
    // Depths 0 and 1 may follow re-exports and depth 2 may not, which also ends the search when
    // modules re-export each other.
    if (depth > max_reexport_depth)
        return std::nullopt;
    for (auto const& [target, specifier] : reexports_of(script, name)) {
        // The specifier is relative to the module that contains it, not to the page.
        auto const file = resolve_import(specifier, path.parent_path(), root, aliases);
        if (!file)
            continue;
        auto const module = files::read_file_capped(*file, module_read_cap);
        if (!module)
            continue;
        if (auto found = find_helper_module(*file, *module, target, root, aliases, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::vector<Helper> page_helpers(std::string_view route_script, std::string_view script, fs::path const& folder,
    fs::path const& root, std::vector<PathAlias> const& aliases)
{
    std::vector<Helper> helpers;
    auto const bindings = import_bindings(script);
    for (auto const& name : route_helpers(route_script, called_names(route_script))) {
        auto const dot = name.find('.');
        auto const head = std::string_view(name).substr(0, dot);
        bool const has_tail = dot != std::string::npos;
        auto const tail = has_tail ? std::string_view(name).substr(dot + 1) : std::string_view();
        auto const binding = std::ranges::find(bindings, head, &ImportBinding::local);
        if (binding == bindings.end())
            continue;
        // `ns.load(` with `import * as ns` looks for `load`, and `load(` with `import { fetchAll
        // as load }` looks for `fetchAll`. A method on a named import, or a call of the namespace
        // itself, names no exported function and is skipped.
        std::string target;
        if (binding->imported == "*" && has_tail)
            target = tail;
        else if (binding->imported != "*" && !has_tail)
            target = binding->imported;
        else
            continue;
        auto const file = resolve_import(binding->module, folder, root, aliases);
        if (!file)
            continue;
        auto const text = files::read_file_capped(*file, module_read_cap);
        if (!text)
            continue;
        auto module = find_helper_module(*file, *text, target, root, aliases, 0);
        // Without a declaration the directly imported module is kept, so that its script can still
        // be searched for a collection below.
        if (!module)
            module = HelperModule { astro_frontmatter(*file, *text), target };
        Helper helper;
        helper.declaration_texts = declaration_texts(module->script, module->name);
        if (helper.declaration_texts.empty()) {
            auto const names = collection_calls(module->script);
            // With several collections in the module, nothing tells which one this helper serves.
            if (names.size() == 1)
                helper.module_collection = names.front();
        }
        helper.name = module->name == "default" ? std::string(head) : module->name;
        helpers.push_back(std::move(helper));
    }
    return helpers;
}

}
