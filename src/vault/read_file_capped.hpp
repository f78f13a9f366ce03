#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace velk::vault {

// Reads at most `cap` bytes of the file at `path` as text: invalid UTF-8 replaced (so a character
// cut by the cap becomes U+FFFD) and one leading U+FEFF removed. Nothing when the file cannot be
// opened or read.
std::optional<std::string> read_file_capped(std::string const& path, std::size_t cap);

// Appends up to `cap` bytes read from `fd` to `bytes`, stopping early at the end of the file.
// False on a read error; a short file is not an error.
bool read_up_to(int fd, std::string& bytes, std::size_t cap);

}
