/*
 * Decides by plain string matching on the offered target names: a text target rules out any image,
 * and otherwise the order of a fixed list, not the order of the offer, picks the type.
 */
#include "platform/gtk/clipboard_image_type.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace velk::gtk {

bool offers_text(std::span<std::string const> targets)
{
    static constexpr std::array<std::string_view, 4> x11_text { "UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT" };
    return std::ranges::any_of(targets, [](std::string const& target) {
        // The prefix test also accepts forms with parameters, such as "text/plain;charset=utf-8".
        return std::ranges::find(x11_text, target) != x11_text.end() || target.starts_with("text/plain");
    });
}

std::optional<std::string> encoded_image_type(std::span<std::string const> targets)
{
    static constexpr std::array<std::string_view, 4> preferred { "image/png", "image/jpeg", "image/webp", "image/gif" };
    if (offers_text(targets))
        return std::nullopt;
    for (auto type : preferred)
        if (std::ranges::find(targets, type) != targets.end())
            return std::string(type);
    return std::nullopt;
}

}
