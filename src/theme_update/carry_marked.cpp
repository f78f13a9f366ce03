/*
 * Puts the settings a site changed into a release's text by cutting and joining source text.
 * Markers in the site, the release and the optional base are first mapped to byte spans, and
 * comparing their contents separates the site's changes from values left as shipped. The changes
 * become replacements aimed at release spans, which are sorted by position and applied in one pass
 * from front to back. Spans and views refer to the texts passed in, so those must stay alive and
 * unchanged until the result is built. A replacement that would overlap an earlier one is reported
 * instead.
 */
#include "theme_update/carry_marked.hpp"

#include "astro/site_config.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/update_script.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velk::theme_update {

namespace {

bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v';
}

// The characters accepted in an unquoted property name. A hyphen is not among them, so a name
// containing one has to be quoted.
bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Each line (cut at LF) with the offset of its first byte in `text`.
struct Line {
    std::string_view text;
    std::size_t offset;
};

std::vector<Line> lines_with_offsets(std::string_view text)
{
    std::vector<Line> lines;
    // The pointer difference is an offset only because each line is a view into `text` itself; a
    // copied line would break it.
    for (auto const line : astro::split_lines(text))
        lines.push_back({ line, static_cast<std::size_t>(line.data() - text.data()) });
    return lines;
}

// Where the value starting at `start` ends: at a comma, semicolon, line end or closing bracket outside any
// bracket, string or comment of its own.
std::size_t value_end(std::string_view text, std::size_t start)
{
    std::size_t depth = 0;
    auto i = start;
    while (i < text.size()) {
        char const c = text[i];
        // At depth 0 these end the value; inside brackets they belong to it. For `[1, 2], // x`
        // the comma after 1 is passed and the one after the bracket ends the value.
        if (depth == 0 && (c == '\n' || c == ',' || c == ';'))
            return i;
        if (c == ')' || c == ']' || c == '}') {
            // A closing bracket with none open belongs to the object or call around the value.
            if (depth == 0)
                return i;
            --depth;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == '"' || c == '\'' || c == '`') {
            // Skipping the whole literal keeps commas and brackets within it from being counted.
            i = skip_string_literal(text, i);
            continue;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = skip_block_comment(text, i);
            continue;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Outside brackets a line comment ends the value. Inside them it is part of a longer
            // value, so only its text is passed over and scanning resumes at the line feed.
            if (depth == 0)
                return i;
            auto const line_end = text.find('\n', i);
            if (line_end == std::string_view::npos)
                return text.size();
            i = line_end;
            continue;
        }
        ++i;
    }
    return text.size();
}

std::string_view slice(std::string_view text, Span span)
{
    return text.substr(span.start, span.end - span.start);
}

// Accepts an optional sign, digits with an optional point, and an optional exponent. `.5`, `5.`
// and `1.5e-3` pass; `.`, `1e` and `12px` do not.
bool is_number_text(std::string_view text)
{
    if (text.starts_with('+') || text.starts_with('-'))
        text.remove_prefix(1);
    auto const lower = text::ascii_lower(text);
    if (lower == "inf" || lower == "infinity" || lower == "nan")
        return true;
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    // The count covers both sides of the point, so one digit on either side is enough.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        auto const exponent_start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == exponent_start)
            return false;
    }
    return i == text.size();
}

// One pending edit: the span to cut from the release and the text to put there. `site` is a view,
// so the site's text must outlive it. For a block, `key` holds the name in square brackets, which
// later tells the two sorts of edit apart.
struct Replacement {
    Span release;
    std::string key;
    std::string_view site;
};

}

void to_json(nlohmann::json& json, NotCarried const& note)
{
    json = nlohmann::json::object();
    json["key"] = note.key;
    json["reason"] = note.reason;
}

void to_json(nlohmann::json& json, Carry const& carry)
{
    json = nlohmann::json::object();
    json["carried"] = carry.carried;
    json["notCarried"] = carry.not_carried;
    json["blocks"] = carry.blocks;
}

// Keeps the order within each list. The two arguments must be different objects, since a vector
// cannot insert a range of its own elements.
void append_carry(Carry& into, Carry const& more)
{
    into.carried.insert(into.carried.end(), more.carried.begin(), more.carried.end());
    into.not_carried.insert(into.not_carried.end(), more.not_carried.begin(), more.not_carried.end());
    into.blocks.insert(into.blocks.end(), more.blocks.begin(), more.blocks.end());
}

// A cheap substring test that pairs nothing up. A text with only single settings, or only blocks,
// gives false.
bool has_marked_blocks(std::string_view text)
{
    return text.find("[CONFIG:") != std::string_view::npos && text.find("_START]") != std::string_view::npos;
}

// For `  title: "Home",` the name spans offsets 2 to 6, the colon is at 7 and the result is 9. A
// line without a name, a colon or anything after the colon gives nothing.
std::optional<std::size_t> property_value_start(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && is_ascii_space(line[i]))
        ++i;
    if (i == line.size())
        return std::nullopt;
    if (line[i] == '"' || line[i] == '\'') {
        // The name ends at the next quote of the same sort; backslashes have no special meaning
        // here.
        auto const close = line.find(line[i], i + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        i = close + 1;
    } else {
        auto const name_start = i;
        while (i < line.size() && is_name_char(line[i]))
            ++i;
        if (i == name_start || i == line.size())
            return std::nullopt;
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != ':' || i + 1 == line.size())
        return std::nullopt;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // Only a CR after the colon means the value is not on this line.
    if (i == line.size() || line[i] == '\r')
        return std::nullopt;
    return i;
}

// Looks for the value on the marker's own line first, then on the next value line. Offsets are
// turned into positions in the whole text, so a value that opens a bracket can run over several
// lines. A marker with no usable value is left out of the map.
std::map<std::string, Span> marked_spans(std::string_view text)
{
    std::map<std::string, Span> spans;
    auto const lines = lines_with_offsets(text);
    std::vector<std::string_view> plain;
    for (auto const& line : lines)
        plain.push_back(line.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto const key = astro::config_marker_key(lines[i].text);
        if (!key)
            continue;
        std::optional<std::size_t> start;
        auto const comment = astro::line_comment_start(lines[i].text);
        // The marker must stand in the trailing comment and the value before it. For `a: //
        // [CONFIG:X]` the value offset equals the comment's, so the search moves on to the lines
        // below.
        if (comment && lines[i].text.substr(*comment).find("[CONFIG:" + *key + "]") != std::string_view::npos) {
            if (auto const at = property_value_start(lines[i].text); at && *at < *comment)
                start = lines[i].offset + *at;
        }
        if (!start) {
            auto const j = astro::next_value_line(plain, i + 1);
            if (!j)
                continue;
            auto const at = property_value_start(lines[*j].text);
            if (!at)
                continue;
            start = lines[*j].offset + *at;
        }
        auto end = value_end(text, *start);
        // Trims space before a trailing comment or a CR, so that the release's own spacing after
        // the value is kept.
        while (end > *start && is_ascii_space(text[end - 1]))
            --end;
        if (end == *start)
            continue;
        auto after = end;
        while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
            ++after;
        // A declaration (`name: Type;`) ends with a semicolon; a setting in an object does not.
        if (after < text.size() && text[after] == ';')
            continue;
        spans[*key] = Span { *start, end };
    }
    return spans;
}

// For `// [HERO_START]` the suffix is found at 8 and the bracket at 3, which leaves `HERO`. The
// line must begin as a comment, so the same text inside a string in code is ignored.
std::optional<std::string> block_marker_name(std::string_view line, std::string_view suffix)
{
    auto const content = line.find_first_not_of(" \t\r\f\v\n");
    if (content == std::string_view::npos)
        return std::nullopt;
    auto const rest = line.substr(content);
    if (!rest.starts_with("//") && !rest.starts_with("/*") && !rest.starts_with("*") && !rest.starts_with("{/*"))
        return std::nullopt;
    auto const at = line.find(suffix);
    if (at == std::string_view::npos)
        return std::nullopt;
    // Searching backwards from the suffix finds the nearest bracket, so earlier brackets on the
    // line do no harm.
    auto const open = line.rfind('[', at);
    if (open == std::string_view::npos)
        return std::nullopt;
    auto const name = line.substr(open + 1, at - open - 1);
    if (name.empty() || !std::ranges::all_of(name, [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        }))
        return std::nullopt;
    return std::string(name);
}

// Open blocks are tracked by name, so blocks with different names may nest or interleave. An end
// without a start is ignored, and a block that is never closed gives no span.
std::map<std::string, Span> block_spans(std::string_view text)
{
    std::map<std::string, Span> spans;
    std::map<std::string, std::size_t> open;
    auto const lines = lines_with_offsets(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto const name = block_marker_name(lines[i].text, "_START]")) {
            // The content begins on the line after the marker, or at the end of the text when the
            // marker is on the last line. A repeated start before the end replaces the earlier
            // one.
            open[*name] = i + 1 < lines.size() ? lines[i + 1].offset : text.size();
        } else if (auto const closing = block_marker_name(lines[i].text, "_END]")) {
            auto const found = open.find(*closing);
            if (found == open.end())
                continue;
            // Equal offsets are kept: an end marker right after its start gives an empty span,
            // into which site lines can still be inserted.
            if (found->second <= lines[i].offset)
                spans[*closing] = Span { found->second, lines[i].offset };
            open.erase(found);
        }
    }
    return spans;
}

// Judges mostly by the first character, so `[1].concat(x)` is an "array". Names, calls and other
// expressions all share "other" and can therefore replace one another.
std::string value_kind(std::string_view raw)
{
    auto const text = text::trim_unicode_space(raw);
    if (text.empty())
        return "other";
    char const first = text.front();
    if (first == '"' || first == '\'' || first == '`')
        return "string";
    if (first == '[')
        return "array";
    if (first == '{')
        return "object";
    if (text == "true" || text == "false")
        return "bool";
    if (is_number_text(text))
        return "number";
    return "other";
}

// Lines are joined again with LF, so line breaks between non-blank lines still count, as does
// spacing within a line: `[1,2]` differs from `[1, 2]`.
bool same_value(std::string_view a, std::string_view b)
{
    auto squeeze = [](std::string_view text) {
        std::string result;
        for (auto const line : astro::split_lines(text)) {
            auto const trimmed = text::trim_unicode_space(line);
            if (trimmed.empty())
                continue;
            if (!result.empty())
                result += '\n';
            result += trimmed;
        }
        return result;
    };
    return squeeze(a) == squeeze(b);
}

// Single values are gathered first, then blocks, and only then is any text built. Without a base,
// each difference from the release is taken as the site's own change.
std::pair<std::string, Carry> carry_marked(std::string_view site, std::optional<std::string_view> base,
    std::string_view release)
{
    Carry carry;
    std::vector<Replacement> replacements;

    auto const site_values = marked_spans(site);
    auto const release_values = marked_spans(release);
    auto const base_values = base ? marked_spans(*base) : std::map<std::string, Span> {};
    for (auto const& [key, span] : site_values) {
        auto const ours = slice(site, span);
        auto const theirs = release_values.find(key);
        if (theirs == release_values.end()) {
            carry.not_carried.push_back({ key, "gone" });
            continue;
        }
        if (same_value(ours, slice(release, theirs->second)))
            continue;
        // A value the site never changed gives way to the release's new one. If base and site have
        // 5 and the release has 8, the result is 8.
        if (auto const original = base_values.find(key);
            base && original != base_values.end() && same_value(slice(*base, original->second), ours))
            continue;
        // Replacing a value with one of another kind, such as a string with an array, could break
        // the release code that reads it, so it is only reported.
        if (value_kind(ours) == value_kind(slice(release, theirs->second)))
            replacements.push_back({ theirs->second, key, ours });
        else
            carry.not_carried.push_back({ key, "kind" });
    }

    auto const site_blocks = block_spans(site);
    auto const release_blocks = block_spans(release);
    auto const base_blocks = base ? block_spans(*base) : std::map<std::string, Span> {};
    for (auto const& [name, span] : site_blocks) {
        auto const ours = slice(site, span);
        auto const key = "[" + name + "]";
        auto const theirs = release_blocks.find(name);
        if (theirs == release_blocks.end()) {
            // A lost block with nothing but blank lines held no site content, so it goes
            // unreported.
            if (!text::trim_unicode_space(ours).empty())
                carry.not_carried.push_back({ key, "gone" });
            continue;
        }
        if (same_value(ours, slice(release, theirs->second)))
            continue;
        if (auto const original = base_blocks.find(name);
            base && original != base_blocks.end() && same_value(slice(*base, original->second), ours))
            continue;
        // Blocks hold arbitrary lines, so there is no kind to compare.
        replacements.push_back({ theirs->second, key, ours });
    }

    // Applying edits front to back needs them in release order. Being stable, the sort keeps a
    // single value ahead of a block that starts at the same byte.
    std::ranges::stable_sort(replacements, {}, [](Replacement const& r) { return r.release.start; });
    std::string text;
    text.reserve(release.size());
    std::size_t cursor = 0;
    for (auto const& replacement : replacements) {
        // `cursor` is the end of the last span replaced. If a block covers 100 to 200 and a marked
        // value inside it starts at 120, the block goes in first and the value is reported,
        // because its release text is already gone.
        if (replacement.release.start < cursor) {
            carry.not_carried.push_back({ replacement.key, "overlap" });
            continue;
        }
        text += release.substr(cursor, replacement.release.start - cursor);
        text += replacement.site;
        cursor = replacement.release.end;
        if (replacement.key.starts_with('[') && replacement.key.ends_with(']'))
            carry.blocks.push_back(replacement.key.substr(1, replacement.key.size() - 2));
        else
            carry.carried.push_back(replacement.key);
    }
    // Copies the rest after the last edit; with no replacements this is the whole release,
    // unchanged.
    text += release.substr(cursor);
    return { std::move(text), std::move(carry) };
}

}
