/*
 * Orders version strings by three unsigned numbers and tidies release tags. Both public functions
 * strip the text through the same helper, so a tag and its cleaned form compare equal.
 */
#include "theme_update/versions.hpp"

#include "text/utf8_text.hpp"

#include <array>
#include <charconv>
#include <cstdint>

namespace velk::theme_update {

namespace {

std::string_view without_v(std::string_view text)
{
    // Trimming comes first, since a leading space would hide the "v". The result is a view into
    // the caller's text.
    text = text::trim_unicode_space(text);
    while (text.starts_with('v'))
        text.remove_prefix(1);
    return text;
}

// An optional "+" then decimal digits that fit in 64 bits; anything else is 0.
std::uint64_t part_number(std::string_view part)
{
    if (part.starts_with('+'))
        part.remove_prefix(1);
    if (part.empty())
        return 0;
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Digits must fill the whole part: "3rc1" stops early and counts as 0, as does a number too
    // large for 64 bits.
    if (error != std::errc {} || end != part.data() + part.size())
        return 0;
    return value;
}

// The first three parts; parts that are not there stay 0, which is how a missing part compares.
std::array<std::uint64_t, 3> version_parts(std::string_view text)
{
    std::array<std::uint64_t, 3> parts {};
    text = without_v(text);
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // "v1.10" gives 1, 10, 0 and so ranks above "1.9.5", which comparing as text would get
        // wrong.
        auto const cut = text.find_first_of(".-+");
        parts[index] = part_number(text.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        text.remove_prefix(cut + 1);
    }
    return parts;
}

}

std::strong_ordering compare_versions(std::string_view a, std::string_view b)
{
    return version_parts(a) <=> version_parts(b);
}

std::optional<std::string> clean_version(std::optional<std::string> const& tag)
{
    if (!tag)
        return std::nullopt;
    auto const version = without_v(*tag);
    if (version.empty())
        return std::nullopt;
    return std::string(version);
}

}
