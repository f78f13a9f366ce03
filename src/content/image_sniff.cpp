/*
 * Decides from a downloaded body's own bytes whether it is an accepted image. sniff_media_type
 * asks GIO for the type, and refuse_non_image tests that type from the most specific refusal to
 * the most general, so that each kind of content gets its own message.
 */
#include "content/image_sniff.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <gio/gio.h>

namespace velk::content {

namespace {

constexpr std::array<std::string_view, 5> image_types { "image/png", "image/jpeg", "image/gif", "image/webp", "image/avif" };

// Matches subtypes as well as the type itself, so XHTML counts as XML.
bool is_a(std::string const& type, char const* super_type)
{
    return g_content_type_is_a(type.c_str(), super_type);
}

// The first byte after a UTF-8 byte-order mark and ASCII white space is "<".
bool starts_like_markup(std::string_view body)
{
    if (body.starts_with("\xEF\xBB\xBF"))
        body.remove_prefix(3);
    auto const first = body.find_first_not_of(" \t\n\f\r");
    return first != std::string_view::npos && body[first] == '<';
}

}

std::string sniff_media_type(std::string_view body)
{
    g_autofree gchar* guessed
        = g_content_type_guess(nullptr, reinterpret_cast<guchar const*>(body.data()), body.size(), nullptr);
    if (!guessed)
        return "application/octet-stream";
    // Both strings are freed when the function ends; the return value is a std::string that has
    // copied the text by then.
    g_autofree gchar* mime = g_content_type_get_mime_type(guessed);
    return mime ? mime : guessed;
}

std::expected<void, std::string> refuse_non_image(std::string_view body)
{
    auto const type = sniff_media_type(body);
    // SVG is itself a kind of XML, so testing for markup first would hide this message.
    if (is_a(type, "image/svg+xml"))
        return std::unexpected("SVG images cannot be downloaded into the project.");
    if (is_a(type, "text/html") || is_a(type, "application/xml") || starts_like_markup(body))
        return std::unexpected("that link returned markup, not an image");
    // The type must equal one of the five: "image/bmp" is an image type too, yet it is refused and
    // named in the message.
    if (std::ranges::find(image_types, type) == image_types.end())
        return std::unexpected(fmt::format("that link is not an image ({})", type));
    return {};
}

}
