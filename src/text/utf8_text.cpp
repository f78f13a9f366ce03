/*
 * Validates, repairs, trims, lower-cases and classifies UTF-8 text, with ICU supplying the case
 * mapping and character properties. Validation and trimming decode with ICU's macros, while
 * `lossy_utf8` walks the bytes with its own lead-byte table, which decides how much one
 * replacement covers. The trimming functions return views into the caller's bytes, so those must
 * outlive the result; repair and lower-casing build new strings.
 */
#include "text/utf8_text.hpp"

#include <cstring>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace velk::text {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The allowed range of the second byte after a lead byte; later continuation bytes are always 80..BF.
// Narrower second ranges exclude overlong forms, surrogates and code points past U+10FFFF.
struct LeadRule {
    int length;
    unsigned char low;
    unsigned char high;
};

LeadRule rule_for(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (lead == 0xE0)
        return { 3, 0xA0, 0xBF };
    // This test must stand before the E1 to EF range, which also contains ED and would let the
    // surrogates D800 to DFFF through.
    if (lead == 0xED)
        return { 3, 0x80, 0x9F };
    if (lead >= 0xE1 && lead <= 0xEF)
        return { 3, 0x80, 0xBF };
    if (lead == 0xF0)
        return { 4, 0x90, 0xBF };
    if (lead >= 0xF1 && lead <= 0xF3)
        return { 4, 0x80, 0xBF };
    if (lead == 0xF4)
        return { 4, 0x80, 0x8F };
    // Continuation bytes, C0, C1 and F5 to FF cannot begin a character; length 0 tells
    // `lossy_utf8` to replace that single byte.
    return { 0, 0, 0 };
}

// Index of the first byte that starts an invalid sequence, or the text's length.
std::size_t first_invalid(std::string_view bytes, std::size_t from)
{
    auto const* s = reinterpret_cast<std::uint8_t const*>(bytes.data());
    auto const length = static_cast<std::int32_t>(bytes.size());
    auto i = static_cast<std::int32_t>(from);
    while (i < length) {
        // ASCII runs dominate notes; skip them without the decoder, eight bytes at a time where it can.
        if (s[i] < 0x80) {
            std::uint64_t word = 0;
            // The mask picks the top bit of each of the eight bytes, so zero means all are ASCII.
            // The length test comes first to keep the copy inside the text, and memcpy avoids an
            // unaligned read.
            while (i + 8 <= length && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080ULL) == 0))
                i += 8;
            while (i < length && s[i] < 0x80)
                ++i;
            continue;
        }
        // U8_NEXT moves `i` even when it fails, so the start is kept to report where the bad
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
    return first_invalid(bytes, 0) == bytes.size();
}

std::string_view trim_end_unicode_space(std::string_view text)
{
    auto const* s = reinterpret_cast<std::uint8_t const*>(text.data());
    auto end = static_cast<std::int32_t>(text.size());
    while (end > 0) {
        auto i = end;
        UChar32 c;
        // U8_PREV steps `i` back over one character; `end` follows only once that character proves
        // to be white space, so a broken sequence at the end stays.
        U8_PREV(s, 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = i;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim_unicode_space(std::string_view text)
{
    text = trim_end_unicode_space(text);
    std::size_t start = 0;
    // The visitor cannot stop the walk, so `done` makes it ignore everything after the first other
    // character; without it, inner spaces would be added to `start` too.
    for_each_code_point(text, [&, done = false](char32_t c, std::string_view bytes) mutable {
        if (done || !is_white_space(c)) {
            done = true;
            return;
        }
        start += bytes.size();
    });
    return text.substr(start);
}

std::string unicode_lower(std::string_view text)
{
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    // Bytes of multi-byte characters are all 0x80 or above, outside A to Z, so they pass
    // unchanged.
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
    // Alphabetic does not cover digits, so numbers are recognised by category: "7" is a decimal
    // digit and "½" an other number.
    auto const type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c)
{
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string lossy_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        auto rule = rule_for(lead);
        if (rule.length == 0) {
            out += replacement;
            ++i;
            continue;
        }
        // Consume the longest valid prefix; a broken sequence becomes one replacement and decoding
        // resumes at the byte that broke it.
        std::size_t used = 1;
        // For E2 82 41 the loop accepts two bytes and stops at 41, giving one replacement and then
        // "A". For F0 80 the second byte is below 90, so each byte gets its own replacement.
        while (used < static_cast<std::size_t>(rule.length) && i + used < bytes.size()) {
            auto byte = static_cast<unsigned char>(bytes[i + used]);
            auto low = used == 1 ? rule.low : 0x80;
            auto high = used == 1 ? rule.high : 0xBF;
            if (byte < low || byte > high)
                break;
            ++used;
        }
        if (used == static_cast<std::size_t>(rule.length))
            out.append(bytes.substr(i, used));
        else
            out += replacement;
        i += used;
    }
    return out;
}

}
