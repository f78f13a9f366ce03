#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace velk::files {

// Reads at most `cap` bytes of the file at `path` as text: invalid UTF-8 replaced (so a character
// cut by the cap becomes U+FFFD) and one leading U+FEFF removed. Nothing when the file cannot be
// opened or read.
std::optional<std::string> read_file_capped(std::string const& path, std::size_t cap);

// Appends up to `cap` bytes read from `fd` to `bytes`, stopping early at the end of the file.
// False on a read error; a short file is not an error.
bool read_up_to(int fd, std::string& bytes, std::size_t cap);

// The whole file as UTF-8 text, unchanged (a byte-order mark kept). Fails with the system's error
// text ("No such file or directory (os error 2)"), or "{name} is not UTF-8 text." for other bytes.
// A FIFO never blocks the read.
std::expected<std::string, std::string> read_utf8_file(std::filesystem::path const& path);

}
