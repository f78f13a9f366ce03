/*
 * Turns the raw output of child processes into text fit to show: escape sequences stripped, blank
 * lines dropped, and a stream cut into lines of bounded length. `LineCutter` carries an unfinished
 * line from one `feed` to the next in a head and a tail buffer; `append` fills them, and
 * `complete` joins them, hands the line to the sink and resets. `finish` comes last, to release a
 * line that has no ending.
 */
#include "site/output_text.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <utility>

namespace velk::site {

std::string strip_ansi(std::string_view text)
{
    // Byte by byte is character by character here: ESC and the letters are ASCII, and no byte of a
    // multi-byte UTF-8 character is.
    std::string kept;
    kept.reserve(text.size());
    bool in_escape = false;
    for (char c : text) {
        if (in_escape) {
            in_escape = !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
            continue;
        }
        if (c == '\x1b') {
            in_escape = true;
            continue;
        }
        kept += c;
    }
    return kept;
}

std::vector<std::string> non_blank_lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        auto end = std::min(text.find('\n'), text.size());
        auto line = text::trim_end_unicode_space(text.substr(0, end));
        if (!text::trim_unicode_space(line).empty())
            lines.emplace_back(line);
        // A last line without a line feed makes `end + 1` pass the end of the text; the clamp
        // empties the view instead, which ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

LineCutter::LineCutter(std::size_t head, std::size_t tail)
    : m_head_limit(head)
    , m_tail_limit(tail)
{
}

void LineCutter::feed(std::string_view bytes, LineSink const& line)
{
    while (!bytes.empty()) {
        // The flag is cleared whatever byte comes first, and it outlives the call, so a pair split
        // between two feeds still counts once: "a\r" and then "\nb" completes "a" and leaves "b"
        // pending, with no empty line between.
        if (std::exchange(m_after_return, false) && bytes.front() == '\n') {
            bytes.remove_prefix(1);
            continue;
        }
        auto const end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            append(bytes);
            return;
        }
        append(bytes.substr(0, end));
        complete(line);
        m_after_return = bytes[end] == '\r';
        bytes.remove_prefix(end + 1);
    }
}

void LineCutter::finish(LineSink const& line)
{
    if (m_pending)
        complete(line);
    m_after_return = false;
}

void LineCutter::append(std::string_view bytes)
{
    m_pending = m_pending || !bytes.empty();
    auto const into_head = std::min(bytes.size(), m_head_limit - m_head.size());
    m_head.append(bytes.substr(0, into_head));
    bytes.remove_prefix(into_head);
    // With both limits at 4, "abcdefghij" puts "abcd" in the head; of the remaining six bytes only
    // "ghij" is kept and the line counts as cut.
    if (bytes.size() >= m_tail_limit) {
        m_cut = m_cut || !m_tail.empty() || bytes.size() > m_tail_limit;
        m_tail.assign(bytes.substr(bytes.size() - m_tail_limit));
        return;
    }
    m_tail.append(bytes);
    if (m_tail.size() > 2 * m_tail_limit) {
        m_cut = true;
        m_tail.erase(0, m_tail.size() - m_tail_limit);
    }
}

void LineCutter::complete(LineSink const& line)
{
    // The tail may be over its limit here without `m_cut` being set, so it is trimmed before the
    // ellipsis is decided.
    if (m_tail.size() > m_tail_limit) {
        m_cut = true;
        m_tail.erase(0, m_tail.size() - m_tail_limit);
    }
    if (m_cut)
        m_head += "\u2026";
    m_head += m_tail;
    // The sink gets a view into `m_head`, which is cleared right after: it must copy what it wants
    // to keep.
    line(m_head);
    m_head.clear();
    m_tail.clear();
    m_cut = false;
    m_pending = false;
}

std::string last_lines(std::vector<std::string> const& lines, std::size_t count)
{
    std::string joined;
    // Clamping `count` keeps the unsigned subtraction from wrapping when fewer lines exist.
    for (auto i = lines.size() - std::min(count, lines.size()); i < lines.size(); ++i) {
        if (!joined.empty())
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

}
