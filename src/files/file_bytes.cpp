/*
 * Opens a path, checks through the descriptor that it is a regular file within the size limit,
 * then reads to its end in 64 KiB blocks.
 */
#include "files/file_bytes.hpp"

#include "files/error_text.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::files {

std::expected<std::string, std::error_code> read_file_bytes(std::filesystem::path const& path, std::size_t max_bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(last_errno());
    // Closes the descriptor on every return below. The returned error is built before this
    // destructor runs, so close cannot overwrite the errno it holds.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::unexpected(last_errno());
    if (S_ISDIR(info.st_mode))
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    auto const too_large = std::make_error_code(std::errc::file_too_large);
    // A file of exactly max_bytes passes. Files under /proc report size 0 and pass too, so the
    // limit is tested again as bytes arrive.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return std::unexpected(too_large);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    while (true) {
        auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(last_errno());
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // The file may grow while it is read.
        if (bytes.size() > max_bytes)
            return std::unexpected(too_large);
    }
}

}
