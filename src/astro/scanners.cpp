/*
 * Walks JavaScript-like text byte by byte and picks out declarations, values, object entries and
 * imports without building a syntax tree. The results chain: `declares` gives the block that
 * `exported_value_expr` takes, the inside of an object literal goes to `object_property`, and a
 * literal value to `unquote_js_string`. Comma and colon searches run on `TopLevelScan`, while
 * `strip_comments` and `find_closing_bracket` carry their own quote state. None of the searches
 * recognises comments, so text should pass through `strip_comments` first, as `astro_frontmatter`
 * does; otherwise an apostrophe in a comment would open a quoted run. Scan state lives in locals,
 * so calls do not affect each other.
 */
#include "astro/scanners.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <system_error>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

// The backtick counts as a quote, so a template literal is one run up to its next unprotected
// backtick, and brackets inside its `${ }` are not counted.
bool is_quote(char c)
{
    return c == '"' || c == '\'' || c == '`';
}

bool is_opening(char c)
{
    return c == '(' || c == '[' || c == '{';
}

bool is_closing(char c)
{
    return c == ')' || c == ']' || c == '}';
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}

// Bytes of a non-ASCII letter match none of these ranges, whether `char` is signed or not, so
// `find_word` sees a word boundary next to such a letter.
bool is_word_byte(char c)
{
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t skip_ascii_space(std::string_view text, std::size_t from)
{
    while (from < text.size() && is_ascii_space(text[from]))
        ++from;
    // The clamp matters when `from` already lies past the end: callers pass the result to
    // `substr`, which throws for a position beyond the size.
    return std::min(from, text.size());
}

// `i` must be below `text.size()`, and the caller must advance by the returned count. After an
// escaped pair at the very end that count can carry the position one past the size, so loops test
// `i < text.size()` rather than equality.
std::size_t TopLevelScan::feed(std::string_view text, std::size_t i)
{
    char const c = text[i];
    if (quote) {
        if (escapes && c == '\\')
            return 2;
        if (c == quote)
            quote = 0;
        return 1;
    }
    // A stray closing bracket at depth 0 is ignored. `depth` is unsigned, so decrementing it there
    // would wrap to a huge value and `at_top` would stay false.
    if (is_quote(c))
        quote = c;
    else if (is_opening(c))
        ++depth;
    else if (is_closing(c) && depth > 0)
        --depth;
    return 1;
}

bool is_closing_bracket(char c)
{
    return is_closing(c);
}

std::string_view trim(std::string_view text)
{
    return text::trim_unicode_space(text);
}

std::string strip_comments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    char quote = 0;
    while (i < text.size()) {
        char const c = text[i];
        if (quote) {
            out += c;
            // Copying the pair together keeps an escaped quote from ending the run. A backslash
            // that is the last byte falls through and is copied alone.
            if (c == '\\' && i + 1 < text.size()) {
                out += text[i + 1];
                i += 2;
                continue;
            }
            if (c == quote)
                quote = 0;
            ++i;
            continue;
        }
        if (is_quote(c)) {
            quote = c;
            out += c;
            ++i;
        } else if (text.substr(i, 2) == "/*") {
            auto const end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (text.substr(i, 2) == "//") {
            auto const end = text.find('\n', i + 2);
            // Stopping on the line feed, not after it, keeps the next line at its own column 0,
            // which `declares` and `import_bindings` rely on to recognise a statement start.
            i = end == std::string_view::npos ? text.size() : end;
        } else if (text.substr(i, 4) == "<!--") {
            auto const end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<std::size_t> find_word(std::string_view text, std::string_view word)
{
    std::vector<std::size_t> found;
    if (word.empty())
        return found;
    std::size_t from = 0;
    while (true) {
        auto const at = text.find(word, from);
        if (at == std::string_view::npos)
            break;
        auto const end = at + word.size();
        bool const clear_before = at == 0 || !is_word_byte(text[at - 1]);
        bool const clear_after = end >= text.size() || !is_word_byte(text[end]);
        if (clear_before && clear_after)
            found.push_back(at);
        // Jumping past a rejected match loses nothing when `word` consists of word bytes: a match
        // starting inside it would have a word byte directly in front and be rejected too.
        from = end;
    }
    return found;
}

// In `(a[1])` the depth goes 1, 2, back to 1 at `]`, and the `)` at offset 5 gives 6. If `start`
// is not on an opening bracket, the first closing bracket met at depth 0 also ends the scan.
// Nothing is returned when the text ends first.
std::optional<std::size_t> find_closing_bracket(std::string_view text, std::size_t start)
{
    std::size_t depth = 0;
    char quote = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        char const c = text[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (is_opening(c)) {
            ++depth;
        } else if (is_closing(c)) {
            if (depth <= 1)
                return i + 1;
            --depth;
        }
    }
    return std::nullopt;
}

// Searches forward for the first `{`, so `start` may point at a name or keyword in front of it.
// From `a {b{c}}` the result is `b{c}`; an unbalanced block gives nothing.
std::optional<std::string_view> find_brace_block(std::string_view text, std::size_t start)
{
    if (start >= text.size())
        return std::nullopt;
    auto const open = text.find('{', start);
    if (open == std::string_view::npos)
        return std::nullopt;
    std::size_t count = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++count;
        else if (text[i] == '}' && --count == 0)
            return text.substr(open + 1, i - open - 1);
    }
    return std::nullopt;
}

// In `"a:b": c` the colon inside the quotes is passed over and the answer is 5. The colon is
// tested before its byte is fed, so the state describes exactly the text in front of it.
std::optional<std::size_t> find_top_level_colon(std::string_view text)
{
    TopLevelScan scan { .escapes = false };
    for (std::size_t i = 0; i < text.size();) {
        if (scan.at_top() && text[i] == ':')
            return i;
        i += scan.feed(text, i);
    }
    return std::nullopt;
}

// `a, f(b, c), "d,e"` gives three pieces, `a`, ` f(b, c)` and ` "d,e"`, because the other commas
// stand at depth 1 or inside a run. A trailing comma therefore yields an empty last piece, which
// callers must tolerate.
std::vector<std::string_view> split_top_level(std::string_view text)
{
    std::vector<std::string_view> pieces;
    TopLevelScan scan { .escapes = true };
    std::size_t piece_start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (scan.at_top() && text[i] == ',') {
            pieces.push_back(text.substr(piece_start, i - piece_start));
            piece_start = ++i;
            continue;
        }
        i += scan.feed(text, i);
    }
    pieces.push_back(text.substr(std::min(piece_start, text.size())));
    return pieces;
}

bool is_js_identifier(std::string_view text)
{
    if (text.empty())
        return false;
    // The callback has no return value to stop the walk with, so the verdict is gathered in `ok`,
    // which once false stays false. The first character has the stricter test: `a1` passes, `1a`
    // does not.
    bool ok = true;
    bool first = true;
    text::for_each_code_point(text, [&](char32_t c, std::string_view) {
        bool const symbol = c == U'_' || c == U'$';
        if (first ? !(symbol || text::is_alphabetic(c)) : !(symbol || text::is_alphanumeric(c)))
            ok = false;
        first = false;
    });
    return ok;
}

// A missing extension gives false, and so does one passed with its dot, as in `.json`.
bool is_json_extension(std::optional<std::string_view> extension)
{
    return extension && text::ascii_lower(*extension) == "json";
}

// For `a` in `const a = [`, `  1,`, `];`, `let b = 2;` the block is the first three lines: the
// indented line and the one starting with `]` cannot end it, the `let` line does. Indented
// declarations are never found, because only lines passing `considered` are examined.
std::optional<std::string_view> declares(std::string_view module, std::string_view name)
{
    auto const considered = [](std::string_view line) {
        return !line.empty() && (is_ascii_letter(line[0]) || line[0] == '_' || line[0] == '$');
    };
    auto const declares_name = [&](std::string_view line) {
        if (name == "default")
            return line.starts_with("export default");
        std::vector<std::string_view> words;
        std::size_t i = 0;
        // Treating `*` as a separator makes `function* gen` and `function *gen` both split into
        // `function` and the name.
        auto const separator = [](char c) { return is_ascii_space(c) || c == '*'; };
        while (i < line.size()) {
            while (i < line.size() && separator(line[i]))
                ++i;
            auto const start = i;
            while (i < line.size() && !separator(line[i]))
                ++i;
            if (i > start)
                words.push_back(line.substr(start, i - start));
        }
        std::size_t w = 0;
        // Modifiers are skipped in whatever order they come; after them a declaring keyword and
        // one more word must remain.
        while (w < words.size() && (words[w] == "export" || words[w] == "default" || words[w] == "async"))
            ++w;
        if (w + 1 >= words.size())
            return false;
        auto const keyword = words[w];
        if (keyword != "const" && keyword != "let" && keyword != "var" && keyword != "function")
            return false;
        auto const declared = words[w + 1];
        // The word may have punctuation attached, as in `foo=1`, `foo:` or `foo(a,`, so a prefix
        // match is enough if the next byte cannot continue the name. `foobar` is rejected for
        // `foo`.
        return declared.starts_with(name) && (declared.size() == name.size() || !is_word_byte(declared[name.size()]));
    };

    std::optional<std::size_t> block_start;
    std::size_t line_start = 0;
    while (line_start < module.size()) {
        auto line_end = module.find('\n', line_start);
        line_end = line_end == std::string_view::npos ? module.size() : line_end + 1;
        auto const line = module.substr(line_start, line_end - line_start);
        if (considered(line)) {
            // An open block is closed before the line is tested as a declaration, so the first
            // declaration of a name wins over later ones.
            if (block_start)
                return module.substr(*block_start, line_start - *block_start);
            if (declares_name(line))
                block_start = line_start;
        }
        line_start = line_end;
    }
    if (block_start)
        return module.substr(*block_start);
    return std::nullopt;
}

// `export const a: X = { b: 1 };` gives `{ b: 1 }`. A block with neither `export default` nor an
// assignment sign gives nothing.
std::optional<std::string_view> exported_value_expr(std::string_view block)
{
    auto text = trim(block);
    std::string_view value;
    if (text.starts_with("export default")) {
        value = text.substr(std::string_view("export default").size());
    } else {
        std::optional<std::size_t> assignment;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '=')
                continue;
            // Together with the check below, this passes over `=>`, `==`, `===`, `<=`, `>=` and
            // `!=`, so an arrow in a type annotation is not taken for the assignment.
            if (i + 1 < text.size() && (text[i + 1] == '=' || text[i + 1] == '>'))
                continue;
            if (i > 0 && (text[i - 1] == '<' || text[i - 1] == '=' || text[i - 1] == '>' || text[i - 1] == '!'))
                continue;
            assignment = i;
            break;
        }
        if (!assignment)
            return std::nullopt;
        value = text.substr(*assignment + 1);
    }
    value = trim(value);
    while (value.ends_with(';'))
        value.remove_suffix(1);
    return trim(value);
}

// For `slug` in `title: "a,b", 'slug': x.id` the body splits into two pieces, the quotes come off
// the second key, and the answer is `x.id`. With a repeated key the first entry is returned. A
// method such as `slug() {}` has no top-level colon, so its whole text is compared and does not
// match.
std::optional<std::string_view> object_property(std::string_view body, std::string_view key)
{
    for (auto const raw_piece : split_top_level(body)) {
        auto const piece = trim(raw_piece);
        if (piece.starts_with("..."))
            continue;
        auto const colon = find_top_level_colon(piece);
        auto piece_key = colon ? trim(piece.substr(0, *colon)) : piece;
        while (!piece_key.empty() && (piece_key.front() == '\'' || piece_key.front() == '"'))
            piece_key.remove_prefix(1);
        while (!piece_key.empty() && (piece_key.back() == '\'' || piece_key.back() == '"'))
            piece_key.remove_suffix(1);
        if (piece_key != key)
            continue;
        return colon ? trim(piece.substr(*colon + 1)) : piece;
    }
    return std::nullopt;
}

namespace {

// The pieces of an import clause part cut at every `,`, trimmed, empty ones left out.
std::vector<std::string_view> clause_pieces(std::string_view part)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // `<=` lets the loop see the empty piece after a trailing comma, which is then dropped; `end +
    // 1` moves past the size and ends the loop.
    while (start <= part.size()) {
        auto end = part.find(',', start);
        if (end == std::string_view::npos)
            end = part.size();
        auto const piece = trim(part.substr(start, end - start));
        if (!piece.empty())
            pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

// The specifier of the first whole word "from" in `rest` followed by a quoted module name, with the
// position of that word; nothing without one.
std::optional<std::pair<std::size_t, std::string_view>> from_clause(std::string_view rest)
{
    for (auto const at : find_word(rest, "from")) {
        auto const quote_at = skip_ascii_space(rest, at + 4);
        // Requiring a quote after the word passes over a binding that is itself called `from`: in
        // `{ from } from "x"` the first one is followed by `}`.
        if (quote_at >= rest.size() || (rest[quote_at] != '\'' && rest[quote_at] != '"'))
            continue;
        auto const close = rest.find(rest[quote_at], quote_at + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return std::pair { at, rest.substr(quote_at + 1, close - quote_at - 1) };
    }
    return std::nullopt;
}

}

// `import Post, { a as b, c } from "./x"` gives `Post` for `default`, `b` for `a`, and `c` for
// `c`. A clause may span several lines, since the search for `from` is not limited to one.
std::vector<ImportBinding> import_bindings(std::string_view module)
{
    std::vector<ImportBinding> bindings;
    for (auto const at : find_word(module, "import")) {
        auto before = module.substr(0, at);
        while (!before.empty() && (before.back() == ' ' || before.back() == '\t'))
            before.remove_suffix(1);
        // The word counts as a statement only at the start of the text, of a line (after blanks)
        // or after `;`, which leaves out most uses inside expressions and prose.
        if (!before.empty() && before.back() != '\n' && before.back() != ';')
            continue;
        auto const after = at + 6;
        auto const next = skip_ascii_space(module, after);
        if (next < module.size()) {
            char const c = module[next];
            if (c == '"' || c == '\'' || c == '(' || c == '.')
                continue;
        }
        auto const rest = module.substr(next);
        auto const from = from_clause(rest);
        if (!from)
            continue;
        auto const clause = trim(rest.substr(0, from->first));
        // The space or brace after `type` is needed: in `import type from "x"` the trimmed clause
        // is just `type`, an ordinary default import of that name.
        if (clause.starts_with("type ") || clause.starts_with("type{"))
            continue;
        std::string const specifier(from->second);

        std::string_view default_part = clause;
        std::string_view named_part;
        auto const open = clause.find('{');
        auto const close = clause.rfind('}');
        if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
            named_part = clause.substr(open + 1, close - open - 1);
            default_part = clause.substr(0, open);
        }
        for (auto const piece : clause_pieces(default_part)) {
            if (piece.starts_with('*')) {
                auto local = trim(piece.substr(1));
                if (!local.starts_with("as"))
                    continue;
                local = trim(local.substr(2));
                bindings.push_back({ std::string(local), "*", specifier });
            } else if (is_js_identifier(piece)) {
                bindings.push_back({ std::string(piece), "default", specifier });
            }
        }
        for (auto const piece : clause_pieces(named_part)) {
            if (piece.starts_with("type "))
                continue;
            // `{ default as X }` also takes this path and is recorded with `default` as the
            // imported name, just like `import X`.
            if (auto const as = piece.find(" as "); as != std::string_view::npos)
                bindings.push_back({ std::string(trim(piece.substr(as + 4))), std::string(trim(piece.substr(0, as))), specifier });
            else
                bindings.push_back({ std::string(piece), std::string(piece), specifier });
        }
    }
    return bindings;
}

// With `---`, `const a = 1;`, `---` and markup on successive lines, the result is the middle line
// with the line feeds around it. An opening fence that is never closed makes everything after it
// the script.
std::string astro_frontmatter(fs::path const& path, std::string_view text)
{
    if (text::ascii_lower(path.extension().string()) != ".astro")
        return strip_comments(text);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.starts_with(bom))
        text.remove_prefix(bom.size());
    auto const opened = text::trim_unicode_space(text);
    if (!opened.starts_with("---"))
        return strip_comments(text);
    // `opened` is a view into `text`, so the pointer difference is the fence's offset; the 3 steps
    // over its dashes.
    auto const script_start = static_cast<std::size_t>(opened.data() - text.data()) + 3;
    // The rest of the opening line belongs to the script but never closes it.
    auto line_start = text.find('\n', script_start);
    while (line_start != std::string_view::npos) {
        ++line_start;
        auto line_end = text.find('\n', line_start);
        auto const line = text.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
        // Trimming lets an indented fence, or one ending in a carriage return, close the script.
        if (trim(line) == "---")
            return strip_comments(text.substr(script_start, line_start - script_start));
        line_start = line_end;
    }
    return strip_comments(text.substr(script_start));
}

// The size test keeps a lone quote character from serving as both its opening and closing mark.
// `''` gives an empty string, which differs from nothing; `'it\'s'` gives nothing because of the
// inner quote.
std::optional<std::string> unquote_js_string(std::string_view text)
{
    text = trim(text);
    if (text.size() < 2 || !is_quote(text.front()) || text.back() != text.front())
        return std::nullopt;
    auto const inside = text.substr(1, text.size() - 2);
    if (inside.find(text.front()) != std::string_view::npos || text.find("${") != std::string_view::npos)
        return std::nullopt;
    return std::string(inside);
}

std::optional<std::string> first_existing_file(fs::path const& root, std::span<std::string_view const> candidates)
{
    for (auto const candidate : candidates) {
        auto const path = root / candidate;
        // The `error_code` form makes an unreadable or missing path count as no match instead of
        // throwing, so the next candidate is still tried.
        std::error_code error;
        if (fs::is_regular_file(path, error))
            return text::lossy_utf8(path.string());
    }
    return std::nullopt;
}

}
