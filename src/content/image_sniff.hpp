#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velk::content {

// The media type the body's own bytes show, by GIO's content-type guess from the shared MIME database
// (magic numbers, markup and text detection): "image/png", "text/html", "application/zip", ...
std::string sniff_media_type(std::string_view body);

// Lets a downloaded body through only when its bytes are a PNG, JPEG, GIF, WebP or AVIF image, whatever
// the server called it. An SVG (a byte-order mark or white space before it included) is refused with
// "SVG images cannot be downloaded into the project.", a page or other markup with "that link returned
// markup, not an image", anything else with "that link is not an image ({})" naming the sniffed type.
std::expected<void, std::string> refuse_non_image(std::string_view body);

}
