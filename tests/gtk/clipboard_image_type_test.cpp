/*
 * Checks which image format a paste requests, given the list of types on the clipboard. The result
 * is one of the offered encoded types, or nothing when text is offered too or no suitable image is
 * there.
 */
#include "platform/gtk/clipboard_image_type.hpp"

#include <gtest/gtest.h>
#include <vector>

using namespace velk::gtk;

// What a paste asks the clipboard for, by what the copying program offered.
TEST(ClipboardImageType, AsksForTheOfferedBytesAndLeavesTextAlone)
{
    struct Row {
        std::string name;
        std::vector<std::string> targets;
        // Empty means that the paste is not treated as an image.
        std::optional<std::string> wanted;
    } const rows[] {
        { "a browser's copied picture", { "TARGETS", "TIMESTAMP", "image/png", "image/bmp", "image/jpeg", "image/x-icon" }, "image/png" },
        { "a photo offered only as JPEG", { "TARGETS", "image/jpeg" }, "image/jpeg" },
        { "WebP before GIF", { "image/gif", "image/webp" }, "image/webp" },
        { "copied text", { "TARGETS", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8" }, std::nullopt },
        { "text beside an image (an office program's selection)", { "text/plain", "image/png" }, std::nullopt },
        { "only a bitmap, which must be decoded", { "TARGETS", "image/bmp" }, std::nullopt },
        { "an empty clipboard", {}, std::nullopt },
        { "a look-alike type", { "image/pngx", "ximage/png" }, std::nullopt },
    };
    // The order of the offer does not decide: WebP wins although GIF is listed first. Names must
    // match whole, so "image/pngx" is no PNG.
    for (auto const& row : rows)
        EXPECT_EQ(encoded_image_type(row.targets), row.wanted) << row.name;
}
