#include "files/read_text.hpp"

#include "files/error_text.hpp"
#include "text/utf8_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::files {

bool read_up_to(int fd, std::string& bytes, std::size_t cap)
{
    auto const start = bytes.size();
    // Grow in steps from 8 KiB, so a small cap never allocates more than it reads; the buffer is
    // not zero-filled first (resize_and_overwrite), which matters over thousands of notes.
    std::size_t chunk = 8192;
    bool failed = false;
    bool at_end = false;
    while (!failed && !at_end && bytes.size() - start < cap) {
        auto const want = std::min(chunk, cap - (bytes.size() - start));
        auto const old_size = bytes.size();
        bytes.resize_and_overwrite(old_size + want, [&](char* data, std::size_t) {
            auto const got = ::read(fd, data + old_size, want);
            if (got < 0) {
                failed = errno != EINTR;
                return old_size;
            }
            at_end = got == 0;
            return old_size + static_cast<std::size_t>(got);
        });
        chunk = std::min<std::size_t>(chunk * 2, 1 << 20);
    }
    return !failed;
}

std::optional<std::string> read_file_capped(std::string const& path, std::size_t cap)
{
    // O_NONBLOCK: a FIFO named like a note must not hang the reader; regular files ignore it.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    bool const ok = read_up_to(fd, bytes, cap);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    auto text = text::lossy_utf8(bytes);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    return text;
}

std::expected<std::string, std::string> read_utf8_file(std::filesystem::path const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(system_error_text(last_errno()));
    // Regular files only: a device named like a note (/dev/zero's kind) would otherwise be read until
    // memory runs out.
    if (struct stat info {}; ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(fmt::format("{} is not a regular file.", text::lossy_utf8(path.filename().native())));
    }
    std::string bytes;
    bool const ok = read_up_to(fd, bytes, std::numeric_limits<std::size_t>::max());
    auto const read_error = last_errno();
    ::close(fd);
    if (!ok)
        return std::unexpected(system_error_text(read_error));
    if (!text::is_valid_utf8(bytes))
        return std::unexpected(fmt::format("{} is not UTF-8 text.", text::lossy_utf8(path.filename().native())));
    return bytes;
}

}
