#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velk::vault {

// True when `path` has a note's extension (md, mdx, markdown) and is not a folder.
bool is_note_file(std::filesystem::path const& path);

// The whole file as UTF-8 text, unchanged (a byte-order mark kept). Fails with the system's error
// text ("No such file or directory (os error 2)"), or "{name} is not UTF-8 text." for other bytes.
// A FIFO never blocks the read.
std::expected<std::string, std::string> read_utf8_file(std::filesystem::path const& path);

}
