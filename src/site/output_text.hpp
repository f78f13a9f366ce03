#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk::site {

// `text` without terminal escape sequences: an ESC and everything up to and including the next ASCII
// letter is dropped (an ESC whose sequence never ends drops the rest). Nothing else changes.
std::string strip_ansi(std::string_view text);

// The lines of `text` with trailing white space trimmed, blank lines left out.
std::vector<std::string> non_blank_lines(std::string_view text);

// The last `count` of `lines` (all when fewer) joined by line feeds.
std::string last_lines(std::vector<std::string> const& lines, std::size_t count);

}
