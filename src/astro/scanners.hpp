#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small hand-written lexical scanners over the JavaScript, TypeScript and `.astro` text of a site, so the
// project can be learned without running it or parsing it fully. They are pure functions (only
// `first_existing_file` looks at the disk) and none of them fails: an answer that cannot be found is
// nothing. Text is UTF-8; positions are byte offsets. Every delimiter they look for is ASCII, so a returned
// position always lies on a character boundary. A returned `string_view` points into the text passed in.
namespace velk::astro {

// The configuration files a project may have, relative to its root, in the order they are tried.
inline constexpr std::array<std::string_view, 6> astro_config_candidates { "astro.config.mjs", "astro.config.ts",
    "astro.config.js", "astro.config.mts", "astro.config.cjs", "astro.config.cts" };
inline constexpr std::array<std::string_view, 10> content_config_candidates { "src/content.config.ts",
    "src/content.config.mts", "src/content.config.mjs", "src/content.config.js", "content.config.ts",
    "content.config.mts", "content.config.mjs", "src/content/config.ts", "src/content/config.mjs",
    "src/content/config.js" };
inline constexpr std::array<std::string_view, 6> site_config_candidates { "src/config.ts", "src/config.mjs",
    "src/config.js", "config.ts", "config.mjs", "config.js" };

// One name an import statement brings in.
struct ImportBinding {
    // The name the module uses locally.
    std::string local;
    // "default" for a default import, "*" for a namespace import, else the exported name.
    std::string imported;
    // The module specifier exactly as written between the quotes.
    std::string module;

    bool operator==(ImportBinding const&) const = default;
};

// The text without `/* */`, `//` and `<!-- -->` comments; a dropped comment leaves nothing behind (the
// line feed ending a line comment stays). Quoted runs ("", '', ``) are copied whole, a backslash
// protecting the character after it; an unclosed quote or comment runs to the end of the text.
std::string strip_comments(std::string_view text);

// The positions of `word` (never empty) as a whole word: the bytes around it are not ASCII letters,
// digits, `_` or `$`. Occurrences never overlap. Quotes and comments are not considered.
std::vector<std::size_t> find_word(std::string_view text, std::string_view word);

// Scanning from `start` (normally an opening bracket), the position just after the bracket that closes it.
// Bracket kinds are not matched against each other; quoted runs honour backslash escapes.
std::optional<std::size_t> find_closing_bracket(std::string_view text, std::size_t start);

// The text strictly inside the first balanced `{ }` at or after `start`, counting braces only (quotes are
// not honoured).
std::optional<std::string_view> find_brace_block(std::string_view text, std::size_t start);

// The position of the first `:` outside quotes (no escapes) and brackets.
std::optional<std::size_t> find_top_level_colon(std::string_view text);

// The text cut at every `,` outside quotes and brackets. Never empty: the text after the last comma is
// always a piece, even when empty. Pieces are not trimmed.
std::vector<std::string_view> split_top_level(std::string_view text);

// A Unicode letter, `_` or `$`, then letters, numbers, `_` or `$`.
bool is_js_identifier(std::string_view text);

// The extension (without its dot) is "json", ignoring ASCII case.
bool is_json_extension(std::optional<std::string_view> extension);

// The top-level declaration block of `name` ("default" for `export default`): from the first line at
// column 0 that declares it up to the next line that starts with an ASCII letter, `_` or `$`.
std::optional<std::string_view> declares(std::string_view module, std::string_view name);

// The expression a declaration block assigns (or exports by default), trimmed, trailing `;` removed.
std::optional<std::string_view> exported_value_expr(std::string_view block);

// The value text of `key` in the body of an object literal (without its braces): the trimmed text after
// the colon, or the name itself for a shorthand entry. Spreads never match.
std::optional<std::string_view> object_property(std::string_view body, std::string_view key);

// The bindings of every value import statement of the module, in statement order; side-effect imports,
// dynamic imports, `import.meta` and type-only imports give none.
std::vector<ImportBinding> import_bindings(std::string_view module);

// The comment-stripped script of a module: for an `.astro` file the part between its `---` fences (the
// whole text when it has none), for any other file the whole text.
std::string astro_frontmatter(std::filesystem::path const& path, std::string_view text);

// The value of a plain one-quote-kind string literal as written (escapes are not interpreted). Nothing
// when the text holds its own quote character inside or "${" anywhere.
std::optional<std::string> unquote_js_string(std::string_view text);

// The first candidate joined onto `root` that is a regular file (links followed), as text with invalid
// UTF-8 replaced.
std::optional<std::string> first_existing_file(std::filesystem::path const& root,
    std::span<std::string_view const> candidates);

// Tracks quoted runs ("", '', ``) and bracket depth over a byte-by-byte scan. `escapes` says whether a
// backslash inside a run protects the next byte. Brackets inside a run do not count, kinds are not
// matched, and the depth never goes below 0.
struct TopLevelScan {
    bool escapes;
    char quote { 0 };
    std::size_t depth { 0 };

    // Takes in byte `i` of `text`; answers how many bytes it consumed (2 for an escaped pair in a run).
    std::size_t feed(std::string_view text, std::size_t i);
    // The next byte to feed stands outside every run, at depth 0.
    bool at_top() const { return quote == 0 && depth == 0; }
};

// Scanner helpers shared by the readers built on them.
bool is_closing_bracket(char c);
bool is_word_byte(char c);
bool is_ascii_space(char c);
// Position of the first byte at or after `from` that is not ASCII white space (`text.size()` at the end).
std::size_t skip_ascii_space(std::string_view text, std::size_t from);
std::string_view trim(std::string_view text);

}
