#include "vault/note_files.hpp"

#include "vault/file_kinds.hpp"
#include "vault/path_key.hpp"
#include "vault/read_file_capped.hpp"
#include "vault/utf8_text.hpp"
#include "vault/write_errors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <limits>
#include <unistd.h>

namespace velk::vault {

bool is_note_file(std::filesystem::path const& path)
{
    std::error_code error;
    return is_markdown_file(path) && !std::filesystem::is_directory(path, error);
}

std::expected<std::string, std::string> read_utf8_file(std::filesystem::path const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::unexpected(system_error_text(std::error_code(errno, std::system_category())));
    std::string bytes;
    bool const ok = read_up_to(fd, bytes, std::numeric_limits<std::size_t>::max());
    auto const read_errno = errno;
    ::close(fd);
    if (!ok)
        return std::unexpected(system_error_text(std::error_code(read_errno, std::system_category())));
    if (!is_valid_utf8(bytes))
        return std::unexpected(fmt::format("{} is not UTF-8 text.", path_text(path.filename())));
    return bytes;
}

}
