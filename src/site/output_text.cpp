#include "site/output_text.hpp"

#include "text/utf8_text.hpp"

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
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::string last_lines(std::vector<std::string> const& lines, std::size_t count)
{
    std::string joined;
    for (auto i = lines.size() - std::min(count, lines.size()); i < lines.size(); ++i) {
        if (!joined.empty())
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

}
