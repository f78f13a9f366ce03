#pragma once

#include <expected>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

namespace velk::files {

// The whole content of a regular file, as bytes. Fails with the system's error: ENOENT for a missing
// file, EISDIR for a folder, EINVAL for anything else that is not a regular file (a FIFO never blocks
// the read, since it is opened non-blocking and refused), EFBIG for a file longer than `max_bytes`.
std::expected<std::string, std::error_code> read_file_bytes(
    std::filesystem::path const& path, std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}
