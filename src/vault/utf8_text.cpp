/*
 * Checks, trims, lower-cases and classifies text with ICU, working on UTF-8 bytes or single code
 * points. The functions keep no state, and the validity check and the trim work on the caller's
 * bytes without copying them.
 */
#include "vault/utf8_text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace velk::vault {

namespace {

// Index of the first byte that starts an invalid sequence, or the text's length.
std::size_t first_invalid(std::string_view bytes, std::size_t from)
{
    auto const* s = reinterpret_cast<std::uint8_t const*>(bytes.data());
    auto const length = static_cast<std::int32_t>(bytes.size());
    auto i = static_cast<std::int32_t>(from);
    while (i < length) {
        // ASCII runs dominate notes; skip them without the decoder.
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        // U8_NEXT moves `i` past the bytes it reads, so the start is kept to report where the bad
        // sequence begins.
        auto const start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return static_cast<std::size_t>(start);
    }
    return bytes.size();
}

}

bool is_valid_utf8(std::string_view bytes)
{
    // Empty text is valid, since both sides are then 0.
    return first_invalid(bytes, 0) == bytes.size();
}

std::string_view trim_end_unicode_space(std::string_view text)
{
    auto const* s = reinterpret_cast<std::uint8_t const*>(text.data());
    auto end = static_cast<std::int32_t>(text.size());
    // U8_PREV steps `i` back over one whole code point, and `end` follows only if that was white
    // space. For the bytes 61 C2 A0 20, `end` goes 4, 3, 1 and stops at "a". An ill-formed
    // sequence also stops the trim.
    while (end > 0) {
        auto i = end;
        UChar32 c;
        U8_PREV(s, 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = i;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

std::string unicode_lower(std::string_view text)
{
    std::string lower;
    // The root locale keeps the result independent of the user's language: "I" gives "i" even on a
    // Turkish system. Ill-formed bytes become U+FFFD, and the byte length may change.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool is_alphabetic(char32_t c)
{
    return u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_alphanumeric(char32_t c)
{
    if (u_isUAlphabetic(static_cast<UChar32>(c)))
        return true;
    // Numbers outside the alphabetic property count too, such as "7" or the superscript "²".
    auto const type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c)
{
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

}
