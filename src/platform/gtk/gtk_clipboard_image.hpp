#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velk::gtk {

struct ClipboardImage {
    std::string mime_type;
    std::vector<std::uint8_t> bytes;
};

// Reads the desktop clipboard's image without blocking the main loop and hands it to `done` on the main
// thread: the bytes of an encoded type the clipboard offers as they are, else the decoded image as PNG.
// Nothing when the clipboard holds text or no image.
void read_clipboard_image(std::function<void(std::optional<ClipboardImage>)> done);

}
