/*
 * Finds the byte ranges of link targets in Markdown text, line by line. The text is first cut into
 * lines, fenced blocks are dropped and inline code is masked; the visitor then receives each
 * remaining line and can run the finders on its masked copy. Masking keeps every byte position, so
 * a span plus the line's offset is a position in the whole text. The finders keep no state between
 * calls and work on one line only, so a link broken over two lines is not found.
 */
#include "content/link_scanners.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <unicode/utf8.h>
#include <unordered_map>

namespace velk::content {

namespace {

// Stands in for code-span bytes: not white space, no bracket or parenthesis, so it ends nothing.
constexpr char code_filler = '\x01';

// The length of the white-space character at `at`, or 0: ASCII 9 to 13, space, any Unicode white space.
std::size_t white_space_at(std::string_view line, std::size_t at)
{
    // `at` must lie inside the line, since the byte is read without a check. ASCII is settled
    // here, so the decoder runs only for bytes from 0x80 up.
    auto const byte = static_cast<unsigned char>(line[at]);
    if (byte == ' ' || (byte >= 9 && byte <= 13))
        return 1;
    if (byte < 0x80)
        return 0;
    auto const* s = reinterpret_cast<std::uint8_t const*>(line.data());
    auto i = static_cast<std::int32_t>(at);
    UChar32 c;
    // The macro moves `i` past the character, which makes `i - at` its byte length. Ill-formed
    // bytes decode to U+FFFD, which is no white space; that also lets callers step byte by byte
    // through a multi-byte character, as its trailing bytes give 0.
    U8_NEXT_OR_FFFD(s, i, static_cast<std::int32_t>(line.size()), c);
    return text::is_white_space(static_cast<char32_t>(c)) ? static_cast<std::size_t>(i) - at : 0;
}

// Text after the marker does not matter, so an opening line with a language name counts as well.
bool is_fence(std::string_view line)
{
    auto const first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    line.remove_prefix(first);
    return line.starts_with("```") || line.starts_with("~~~");
}

}

std::vector<LinkSpan> find_markdown_links(std::string_view line)
{
    std::vector<LinkSpan> spans;
    std::size_t position = 0;
    // Where the last search for ">" looked and what it found, so a line of unclosed "](<" stays linear.
    std::size_t closing_angle = 0;
    bool angle_known = false;
    while (true) {
        auto const marker = line.find("](", position);
        if (marker == std::string_view::npos)
            return spans;
        auto const start = marker + 2;
        if (start >= line.size())
            return spans;
        if (line[start] == '<') {
            // The remembered ">" is searched for again only once the scan has reached or passed
            // it. A remembered failure stays valid, because later searches would start further
            // right.
            if (!angle_known || (closing_angle != std::string_view::npos && closing_angle <= start)) {
                closing_angle = line.find('>', start + 1);
                angle_known = true;
            }
            if (closing_angle == std::string_view::npos) {
                // Only the "](" is passed over, so a later link on the line is still found.
                position = start;
                continue;
            }
            // An empty "<>" gives no span, but the scan still moves past it.
            if (closing_angle > start + 1)
                spans.push_back({ start + 1, closing_angle });
            position = closing_angle + 1;
            continue;
        }
        // The opening "(" counts as depth 1. In "](a_(b).md)" the inner pair goes to 2 and back to
        // 1, so the last ")" closes and the target is "a_(b).md".
        std::size_t depth = 1;
        std::size_t close = start;
        for (; close < line.size(); ++close) {
            if (line[close] == '(')
                ++depth;
            else if (line[close] == ')' && --depth == 0)
                break;
        }
        // Stopping here also keeps the scan linear: retrying at the next "](" could run to the
        // line's end again for each one.
        if (close >= line.size())
            return spans;
        // A title is left out: "](a.md "T")" gives only "a.md", while the scan resumes after the
        // closing parenthesis.
        auto end = start;
        while (end < close && white_space_at(line, end) == 0)
            ++end;
        if (end > start)
            spans.push_back({ start, end });
        position = close + 1;
    }
}

std::vector<WikilinkSpan> find_wikilinks(std::string_view line)
{
    std::vector<WikilinkSpan> spans;
    std::size_t position = 0;
    while (true) {
        auto const open = line.find("[[", position);
        if (open == std::string_view::npos)
            return spans;
        auto const inner = open + 2;
        auto const close = line.find("]]", inner);
        if (close == std::string_view::npos)
            return spans;
        // The search is not limited to this link, so a "|" or "#" found beyond "]]" is ignored.
        // "[[Note#Part|x]]" gives "Note", and "[[#Part]]" gives no span because its target is
        // empty.
        auto end = line.find_first_of("|#", inner);
        if (end == std::string_view::npos || end > close)
            end = close;
        if (end > inner)
            spans.push_back({ inner, end, open > 0 && line[open - 1] == '!' });
        position = close + 2;
    }
}

std::optional<LinkSpan> find_reference_definition(std::string_view line)
{
    auto const indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos || indent > 3 || line[indent] != '[')
        return std::nullopt;
    auto const label_end = line.find(']', indent + 1);
    // An empty label, or "[[", is no definition; a "[" inside the label is not allowed either.
    if (label_end == std::string_view::npos || label_end == indent + 1
        || line.substr(indent + 1, label_end - indent - 1).find('[') != std::string_view::npos)
        return std::nullopt;
    if (label_end + 1 >= line.size() || line[label_end + 1] != ':')
        return std::nullopt;
    auto start = label_end + 2;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    if (start >= line.size())
        return std::nullopt;
    if (line[start] == '<') {
        auto const close = line.find('>', start + 1);
        if (close == std::string_view::npos || close == start + 1)
            return std::nullopt;
        return LinkSpan { start + 1, close };
    }
    // Anything after the target, such as a title, is ignored: "[a]: b.md "T"" gives the span 5 to
    // 9.
    auto end = start;
    while (end < line.size() && white_space_at(line, end) == 0)
        ++end;
    return LinkSpan { start, end };
}

std::string mask_code_spans(std::string_view line)
{
    std::string masked(line);
    if (line.find('`') == std::string_view::npos)
        return masked;
    // Every run of backticks once, and per run length the runs of that length, so finding a closer is a
    // lookup and a line of many unmatched runs stays near linear.
    struct Run {
        std::size_t start;
        std::size_t length;
    };
    std::vector<Run> runs;
    std::unordered_map<std::size_t, std::vector<std::size_t>> by_length;
    for (auto at = line.find('`'); at != std::string_view::npos; ) {
        // A run that reaches the end of the line yields npos, which the minimum turns into the
        // line's length.
        auto const end = std::min(line.find_first_not_of('`', at), line.size());
        // The lists hold indexes into `runs` in rising order, which the binary search below
        // depends on.
        by_length[end - at].push_back(runs.size());
        runs.push_back({ at, end - at });
        at = line.find('`', end);
    }
    for (std::size_t i = 0; i < runs.size();) {
        auto const& same = by_length[runs[i].length];
        // The first later run of equal length closes the span. In "`` a ` b ``" the runs have
        // lengths 2, 1 and 2, so run 0 closes at run 2 and the single backtick between them is
        // plain content.
        auto const closer = std::ranges::upper_bound(same, i);
        if (closer == same.end()) {
            ++i;
            continue;
        }
        auto const& close = runs[*closer];
        std::fill(masked.begin() + static_cast<std::ptrdiff_t>(runs[i].start),
            masked.begin() + static_cast<std::ptrdiff_t>(close.start + close.length), code_filler);
        // Runs inside the span are used up and cannot open spans of their own.
        i = *closer + 1;
    }
    return masked;
}

// A fence left open hides the rest of the text. The line handed to `visit` is a temporary, so a
// visitor that needs it later has to copy it.
void for_each_link_line(std::string_view text, std::function<void(ScannedLine const&)> const& visit)
{
    bool fenced = false;
    std::uint32_t number = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto const newline = text.find('\n', offset);
        auto const next = newline == std::string_view::npos ? text.size() : newline + 1;
        auto line = text.substr(offset, (newline == std::string_view::npos ? text.size() : newline) - offset);
        // A "\r" is dropped only as part of "\r\n"; on a last line without a newline it stays.
        if (newline != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        ++number;
        if (is_fence(line))
            fenced = !fenced;
        else if (!fenced)
            visit(ScannedLine { number, offset, mask_code_spans(line) });
        offset = next;
    }
}

}
