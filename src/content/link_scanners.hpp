#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line scanners of link scanning and link rewriting. Both commands must find exactly the same spans,
// so both go through `for_each_link_line` and the finders below. Every finder is linear in the line.
namespace velk::content {

// A byte range of a line: the target part of one link.
struct LinkSpan {
    std::size_t start { 0 };
    std::size_t end { 0 };
};

struct WikilinkSpan {
    std::size_t start { 0 };
    std::size_t end { 0 };
    // A "!" stands right before the "[[".
    bool embed { false };
};

// The targets of "](" links and images, left to right: "<...>" targets whole, others up to the first white
// space or the closing ")" (nested parentheses balanced). An unclosed "(" ends the scan of the line.
std::vector<LinkSpan> find_markdown_links(std::string_view line);

// The targets of "[[...]]" wikilinks and "![[...]]" embeds, up to the first "|" or "#", left to right.
std::vector<WikilinkSpan> find_wikilinks(std::string_view line);

// The destination of a reference definition ("[label]: target", at most three spaces before it), if the
// line is one. Its target may be written in "<...>".
std::optional<LinkSpan> find_reference_definition(std::string_view line);

// `line` with every inline code span (a run of backticks up to the next run of the same length) overwritten
// byte for byte by a filler, so no link is found inside it and offsets stay those of `line`.
std::string mask_code_spans(std::string_view line);

// One line a link scanner looks at.
struct ScannedLine {
    // Counting from 1; every line of the text counts, fenced ones included.
    std::uint32_t number { 0 };
    // Byte offset of the line in the text.
    std::size_t offset { 0 };
    // The line without its "\n" or "\r\n", inline code masked.
    std::string masked;
};

// Calls `visit` for every line of `text` outside fenced blocks: a line starting (after leading white space)
// with three backticks or "~~~" opens or closes a fence and is not scanned itself.
void for_each_link_line(std::string_view text, std::function<void(ScannedLine const&)> const& visit);

}
