/*
 * Works out a component's props by searching its source text, without a TypeScript parser.
 * `find_props_type` collects interface and type declarations whose names end in "Props", ranks
 * them against the component's name and reads the best usable body line by line.
 * `destructured_props` takes names and defaults from a destructuring pattern instead, where no
 * types are known. Both answer `PropInfo` values, which `to_json` can write out, and nothing is
 * kept between calls.
 */
#include "astro/component_props.hpp"

#include "astro/scanners.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velk::astro {

namespace {

// The root locale keeps the result independent of the user's language; Turkish rules would turn
// "i" into a dotted capital. The result may be longer than the input, as "ß" becomes "SS".
std::string unicode_upper(std::string_view text)
{
    std::string upper;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(upper);
    return upper;
}

// The identifier starting at `at` (Unicode letters and digits, "_" and "$"); empty when there is none.
std::string_view identifier_at(std::string_view text, std::size_t at)
{
    auto const rest = text.substr(at);
    std::size_t length = 0;
    // The callback cannot stop the walk, so `done` stays set after the first foreign character.
    // Without it, the T in `Props<T>` would be counted as well.
    bool done = false;
    text::for_each_code_point(rest, [&](char32_t c, std::string_view bytes) {
        if (done || !(c == U'_' || c == U'$' || text::is_alphanumeric(c))) {
            done = true;
            return;
        }
        length += bytes.size();
    });
    return rest.substr(0, length);
}

// Past a balanced `< >` run starting at `at`; nothing when it is not closed or holds a ";".
std::optional<std::size_t> skip_angle_brackets(std::string_view text, std::size_t at)
{
    // `text[at]` must be the opening "<": the depth is unsigned and would wrap on a ">" that came
    // first.
    std::size_t depth = 0;
    for (auto i = at; i < text.size(); ++i) {
        if (text[i] == ';')
            return std::nullopt;
        if (text[i] == '<')
            ++depth;
        else if (text[i] == '>' && --depth == 0)
            return i + 1;
    }
    return std::nullopt;
}

// The position of the `{` that opens the body of the declaration whose name ends at `after_name`. Only
// type parameters, "=" (a type alias of an object literal) or an `extends` clause may stand between;
// anything else means the declaration has no body of its own and a later brace belongs to other code.
std::optional<std::size_t> own_brace(std::string_view text, std::size_t after_name)
{
    auto i = skip_ascii_space(text, after_name);
    if (i < text.size() && text[i] == '<') {
        auto const past = skip_angle_brackets(text, i);
        if (!past)
            return std::nullopt;
        i = skip_ascii_space(text, *past);
    }
    // An alias counts only when the brace follows the "=" directly; `type Props = Base & { a:
    // string }` gives nothing.
    if (i < text.size() && text[i] == '=') {
        i = skip_ascii_space(text, i + 1);
        return i < text.size() && text[i] == '{' ? std::optional(i) : std::nullopt;
    }
    // The byte after the keyword is checked so that a longer word such as `extendsFoo` is not
    // taken for the clause.
    if (text.substr(i).starts_with("extends") && !(i + 7 < text.size() && is_word_byte(text[i + 7]))) {
        // The clause may name object types of its own (`Omit<A, 'x'>`, `B<{ c: D }>`): the body is the
        // first brace outside its type arguments.
        std::size_t depth = 0;
        for (auto j = i + 7; j < text.size(); ++j) {
            char const c = text[j];
            if (c == ';')
                return std::nullopt;
            // The ">" of an arrow `=>` closes no type argument, so it must not lower the depth.
            if (c == '<')
                ++depth;
            else if (c == '>' && depth > 0 && text[j - 1] != '=')
                --depth;
            else if (c == '{' && depth == 0)
                return j;
        }
        return std::nullopt;
    }
    return i < text.size() && text[i] == '{' ? std::optional(i) : std::nullopt;
}

// A lower rank is a better match; `brace` is the index of the body's opening brace in the searched
// text.
struct Candidate {
    int rank;
    std::size_t brace;
};

// For a component `Card`, `Props` and `CardProps` rank 0, `CardListProps` ranks 1 and
// `ButtonProps` ranks 2. A name without the "Props" ending is no candidate.
std::optional<int> candidate_rank(std::string_view name, std::string_view component_name)
{
    if (name == "Props")
        return 0;
    if (!name.ends_with("Props"))
        return std::nullopt;
    if (name.size() == component_name.size() + 5 && name.starts_with(component_name))
        return 0;
    if (name.starts_with(component_name))
        return 1;
    return 2;
}

// Reads one member from one line: `readonly size?: 'a' | 'b';` gives the name `size`, the type
// `'a' | 'b'` and optional set.
std::optional<PropInfo> member_line(std::string_view line)
{
    line = trim(line);
    while (line.ends_with(','))
        line.remove_suffix(1);
    while (line.ends_with(';'))
        line.remove_suffix(1);
    // Blank lines, comment lines and index signatures such as `[key: string]: string` declare no
    // named prop.
    if (line.empty() || line.starts_with("//") || line.starts_with('*') || line.starts_with('['))
        return std::nullopt;
    // The first colon separates name and type, so later colons stay in the type, as in `at: { x:
    // number }`.
    auto const colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto name = trim(line.substr(0, colon));
    // Drops method signatures: in `format(value: string): string` the first colon lies inside the
    // parentheses, leaving `format(value` as the name.
    if (name.find_first_of("(<") != std::string_view::npos)
        return std::nullopt;
    if (name.starts_with("readonly "))
        name = trim(name.substr(9));
    bool const optional = name.ends_with('?');
    if (optional)
        name = trim(name.substr(0, name.size() - 1));
    if (!is_js_identifier(name))
        return std::nullopt;
    auto const type = trim(line.substr(colon + 1));
    // A type that starts on the next line leaves nothing after the colon and is reported as
    // "unknown".
    return PropInfo { std::string(name), type.empty() ? "unknown" : std::string(type), optional, std::nullopt };
}

}

void to_json(nlohmann::json& out, PropInfo const& prop)
{
    out = nlohmann::json::object();
    out["name"] = prop.name;
    out["type"] = prop.type;
    out["optional"] = prop.optional;
    // The key is left out, not set to null, when there is no default.
    if (prop.default_value)
        out["default"] = *prop.default_value;
}

// `blog-post_card` becomes `BlogPostCard`. Only the first character of each part changes, and
// repeated separators give empty parts that are skipped.
std::string pascal_case(std::string_view stem)
{
    std::string name;
    std::size_t start = 0;
    while (start <= stem.size()) {
        auto const end = std::min(stem.find_first_of("-_ ", start), stem.size());
        auto const part = stem.substr(start, end - start);
        if (!part.empty()) {
            // Byte length of the part's first code point, so that a multi-byte letter such as "é"
            // is raised whole and not cut.
            std::size_t first = 0;
            text::for_each_code_point(part, [&](char32_t, std::string_view bytes) {
                if (first == 0)
                    first = bytes.size();
            });
            name += unicode_upper(part.substr(0, first));
            name += part.substr(first);
        }
        start = end + 1;
    }
    return name;
}

// Answers nothing, not an empty list, when no candidate yields a readable member.
std::optional<std::vector<PropInfo>> find_props_type(std::string_view text, std::string_view component_name)
{
    std::vector<Candidate> candidates;
    for (std::string_view const keyword : { "interface ", "type " }) {
        for (auto at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1)) {
            auto const after_keyword = at + keyword.size();
            auto const name = identifier_at(text, after_keyword);
            auto const rank = candidate_rank(name, component_name);
            if (!rank)
                continue;
            if (auto const brace = own_brace(text, after_keyword + name.size()))
                candidates.push_back({ *rank, *brace });
        }
    }
    // Stability matters for ties: interfaces were collected before type aliases, each in text
    // order, and equal ranks keep that order.
    std::ranges::stable_sort(candidates, {}, &Candidate::rank);
    // An unclosed body or one without readable members passes the turn to the next candidate.
    for (auto const& candidate : candidates) {
        auto const block = find_brace_block(text, candidate.brace);
        if (!block)
            continue;
        std::vector<PropInfo> props;
        std::size_t start = 0;
        while (start <= block->size()) {
            auto const end = std::min(block->find('\n', start), block->size());
            if (auto prop = member_line(block->substr(start, end - start)))
                props.push_back(std::move(*prop));
            start = end + 1;
        }
        if (!props.empty())
            return props;
    }
    return std::nullopt;
}

// Expects the text between the pattern's braces. `title, size = 'm', class: name, ...rest` gives
// `title`, an optional `size` with default `'m'`, and `class`.
std::vector<PropInfo> destructured_props(std::string_view text)
{
    std::vector<std::string_view> pieces;
    // Signed, and compared with `<= 0` below, because the ">" of an arrow function in a default
    // lowers it with no "<" before it. After `onClick = () => {}` it stands at -1, and the next
    // comma must still split.
    long depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '{' || c == '(' || c == '<' || c == '[')
            ++depth;
        else if (c == '}' || c == ')' || c == '>' || c == ']')
            --depth;
        else if (c == ',' && depth <= 0) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));

    std::vector<PropInfo> props;
    for (auto piece : pieces) {
        piece = trim(piece);
        if (piece.empty() || piece.starts_with("..."))
            continue;
        std::optional<std::string> default_value;
        // The default is cut off before the colon is looked for, so a colon inside it, as in
        // `style = { a: 1 }`, is not taken for a rename.
        if (auto const equals = piece.find('='); equals != std::string_view::npos) {
            default_value = std::string(trim(piece.substr(equals + 1)));
            piece = piece.substr(0, equals);
        }
        // In a rename the part before the colon is the prop's public name; the local name after it
        // is dropped.
        if (auto const colon = piece.find(':'); colon != std::string_view::npos)
            piece = piece.substr(0, colon);
        piece = trim(piece);
        if (!is_js_identifier(piece))
            continue;
        bool const optional = default_value.has_value();
        props.push_back({ std::string(piece), "unknown", optional, std::move(default_value) });
    }
    return props;
}

}
