#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velk::content {

// A downloaded image, checked but not yet saved.
struct DownloadedImage {
    std::string bytes;
    // Lower-cased, one of png, jpg, jpeg, gif, webp, avif.
    std::string extension;
};

// The network half of download_image: GET `url` (an http(s) address, checked by web_url) and follow at
// most 4 redirects by hand, to http(s) only (a redirect to another scheme is the final answer, and fails
// as its 3xx status). `timeout` bounds the whole chain, body included. The status, the declared type and
// length are checked before any body byte is kept; the body is read to at most the cap plus one byte and
// must sniff as a PNG, JPEG, GIF, WebP or AVIF image.
std::expected<DownloadedImage, std::string> fetch_image(std::string_view url, std::chrono::milliseconds timeout);

// Downloads the image at `url` into the vault folder `rel_dir`, named by the slug of `name_hint`, through
// save_image_unique; answers the saved path. Nothing is written on any failure.
std::expected<std::string, std::string> download_image(std::filesystem::path const& vault, std::string_view rel_dir,
    std::string_view name_hint, std::string_view url, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}
