#pragma once

#include <string>
#include <string_view>
#include <unicode/utf8.h>

namespace velk::text {

// Text with every invalid UTF-8 sequence replaced by U+FFFD (one replacement per maximal invalid
// subsequence). Valid text comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// `text` without the Unicode white space at its end (the "\r" of a CRLF line included).
std::string_view trim_end_unicode_space(std::string_view text);

// `text` without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

// `text` lower-cased with full Unicode case mapping (root locale); invalid UTF-8 comes out replaced.
std::string unicode_lower(std::string_view text);

// `text` with ASCII letters lower-cased and every other byte kept.
std::string ascii_lower(std::string_view text);

// Calls `visit(code_point, bytes)` for each character of `text`; an invalid sequence arrives as
// U+FFFD with its bad bytes.
template<typename Visit>
void for_each_code_point(std::string_view text, Visit&& visit)
{
    auto const* s = reinterpret_cast<std::uint8_t const*>(text.data());
    auto const length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        auto const start = i;
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, length, c);
        visit(static_cast<char32_t>(c), text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
}

// Unicode character classes as the text helpers use them: Alphabetic; Alphabetic or a number
// (decimal digit, letter number, other number); White_Space.
bool is_alphabetic(char32_t c);
bool is_alphanumeric(char32_t c);
bool is_white_space(char32_t c);

}
