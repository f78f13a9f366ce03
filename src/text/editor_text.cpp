/*
 * Converts text between its form on disk and the editor's form, and applies edits counted in
 * UTF-16 units to UTF-8 bytes. Both conversions strip a leading byte-order mark first, and
 * `file_text` puts one back on request. An edit is checked in full before the output is built, so
 * a failing change yields an error and no partial text.
 */
#include "text/editor_text.hpp"

#include "text/utf8_text.hpp"

#include <cstdint>
#include <optional>
#include <unicode/utf8.h>

namespace velk::text {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The byte at which the UTF-16 unit `units` of `text` begins, counting on from byte `start` at unit
// `start_units`; nothing when `units` lies inside a character or beyond the text.
std::optional<std::size_t> byte_of_unit(std::string_view text, std::size_t start, std::size_t start_units, std::size_t units)
{
    auto const* s = reinterpret_cast<std::uint8_t const*>(text.data());
    auto const length = static_cast<std::int64_t>(text.size());
    auto i = static_cast<std::int64_t>(start);
    auto counted = start_units;
    while (counted < units && i < length) {
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, length, c);
        // A code point above U+FFFF takes two UTF-16 units. In "a", U+1F600, "b", unit 3 is byte
        // 5, while asking for unit 2 makes the count jump from 1 to 3 and fails below.
        counted += c > 0xFFFF ? 2 : 1;
    }
    if (counted != units)
        return std::nullopt;
    return static_cast<std::size_t>(i);
}

}

std::string editor_text(std::string_view file_text)
{
    if (file_text.starts_with(byte_order_mark))
        file_text.remove_prefix(byte_order_mark.size());
    std::string out;
    out.reserve(file_text.size());
    for (std::size_t i = 0; i < file_text.size(); ++i) {
        if (file_text[i] != '\r') {
            out += file_text[i];
            continue;
        }
        out += '\n';
        // "\r\n" becomes one break by skipping its second byte, while "\r\r\n" gives two.
        if (i + 1 < file_text.size() && file_text[i + 1] == '\n')
            ++i;
    }
    return out;
}

std::string file_text(std::string_view text, bool crlf, bool bom)
{
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    std::string out;
    out.reserve(text.size() + (bom ? byte_order_mark.size() : 0));
    if (bom)
        out += byte_order_mark;
    if (!crlf)
        return out.append(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\n" that already follows "\r" gets no second one, so "a\r\nb" stays as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::expected<std::string, std::string> apply_text_change(std::string_view text, TextChange const& change)
{
    if (!is_valid_utf8(text) || !is_valid_utf8(change.insert))
        return std::unexpected(std::string("the text is not UTF-8"));
    if (change.from > change.to)
        return std::unexpected(std::string("the change runs backwards"));
    auto const from = byte_of_unit(text, 0, 0, change.from);
    // The second scan goes on from the byte and unit where the first stopped; for a pure
    // insertion, with `from` equal to `to`, it returns at once.
    auto const to = from ? byte_of_unit(text, *from, change.from, change.to) : std::nullopt;
    if (!from || !to)
        return std::unexpected(std::string("the change does not fit the text"));
    std::string out;
    out.reserve(text.size() - (*to - *from) + change.insert.size());
    out.append(text.substr(0, *from)).append(change.insert).append(text.substr(*to));
    return out;
}

}
