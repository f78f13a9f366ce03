#pragma once

#include <optional>
#include <span>
#include <string>

namespace velk::gtk {

// The image type to ask the clipboard for, among the `targets` it offers: an encoded type the page can
// save as it is (PNG first, then JPEG, WebP, GIF), so a photo arrives as its own bytes instead of being
// decoded and encoded again. Nothing when the clipboard also holds text (a paste of text stays a paste of
// text) or offers none of these.
std::optional<std::string> encoded_image_type(std::span<std::string const> targets);

// Whether one of `targets` is text.
bool offers_text(std::span<std::string const> targets);

}
