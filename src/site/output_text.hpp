#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::site {

// `text` without terminal escape sequences: an ESC and everything up to and including the next ASCII
// letter is dropped (an ESC whose sequence never ends drops the rest). Nothing else changes.
std::string strip_ansi(std::string_view text);

// The lines of `text` with trailing white space trimmed, blank lines left out.
std::vector<std::string> non_blank_lines(std::string_view text);

// Cuts a child's output into lines as it arrives. A line ends at a line feed, at a carriage return (a
// progress bar redraws its line with one) or at the pair of them. A line longer than `head + tail` bytes
// keeps its first `head` and last `tail` bytes with "…" between, so output that never ends a line holds
// a bounded amount of memory; each byte is looked at once, however long its line grows.
class LineCutter {
public:
    using LineSink = std::function<void(std::string_view)>;

    static constexpr std::size_t kept_bytes = 4096;

    explicit LineCutter(std::size_t head = kept_bytes, std::size_t tail = kept_bytes);

    // Takes the next bytes of output; `line` gets each line they complete, without its ending.
    void feed(std::string_view bytes, LineSink const& line);
    // The output ended: a last line without an ending goes to `line`, if there is one.
    void finish(LineSink const& line);

private:
    void append(std::string_view bytes);
    void complete(LineSink const& line);

    std::size_t m_head_limit;
    std::size_t m_tail_limit;
    // The first bytes of the pending line, up to `m_head_limit`.
    std::string m_head;
    // Its bytes after the head; only the last `m_tail_limit` of them count once bytes were dropped. It may
    // hold up to twice that, so dropping costs nothing per byte.
    std::string m_tail;
    bool m_cut { false };
    bool m_pending { false };
    // The last line ended with a carriage return: a line feed right after it ends nothing more.
    bool m_after_return { false };
};

// The last `count` of `lines` (all when fewer) joined by line feeds.
std::string last_lines(std::vector<std::string> const& lines, std::size_t count);

}
