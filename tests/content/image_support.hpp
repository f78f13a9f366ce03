#pragma once

#include <filesystem>
#include <map>
#include <string>

// What the image tests compare: every entry below a folder with its size (folders as -1), so a test can
// tell that a refused import or download left the folder exactly as it was.
namespace velk::test {

inline std::map<std::string, std::intmax_t> tree_of(std::filesystem::path const& folder)
{
    std::map<std::string, std::intmax_t> entries;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
        auto const rel = std::filesystem::relative(entry.path(), folder).string();
        entries[rel] = entry.is_regular_file() ? static_cast<std::intmax_t>(entry.file_size()) : -1;
    }
    return entries;
}

// The first bytes of each image type the vault takes from the web, enough for a content sniffer: the
// tests need no decodable picture, since nothing here decodes one.
inline std::string const png_bytes = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01", 20);
inline std::string const jpeg_bytes = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
inline std::string const gif_bytes = "GIF89a\x01\x00\x01\x00";
inline std::string const webp_bytes = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
inline std::string const avif_bytes = std::string("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1", 24);

}
