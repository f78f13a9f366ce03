#include "vault/exclusive_create.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "vault/self_write_marks.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every way out.
struct Descriptor {
    int fd;
    explicit Descriptor(int value)
        : fd(value)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
};

bool exists_at(int dir, std::string const& name)
{
    struct stat info {};
    return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames within or across folders, refusing an existing destination. 0 or an errno value.
int rename_no_replace(int from_dir, char const* from, int to_dir, char const* to, bool is_folder)
{
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without the flag: a hard link is just as exclusive for files.
    if (!is_folder) {
        if (::linkat(from_dir, from, to_dir, to, 0) != 0)
            return errno;
        ::unlinkat(from_dir, from, 0);
        return 0;
    }
    struct stat info {};
    if (::fstatat(to_dir, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(from_dir, from, to_dir, to) == 0 ? 0 : errno;
}

}

std::expected<fs::path, std::error_code> write_new_file(fs::path const& folder, NameCandidate const& name_for,
    std::string_view bytes)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return std::unexpected(files::last_errno());
    auto const temp_name = files::temp_file_name(name_for(0), files::next_temp_number());
    auto const temp = folder / temp_name;
    record_self_write(temp, FileState::pending());
    auto fail = [&](std::error_code error) -> std::expected<fs::path, std::error_code> {
        ::unlinkat(dir.fd, temp_name.c_str(), 0);
        mark_own_write(temp);
        return std::unexpected(error);
    };
    {
        Descriptor file(::openat(dir.fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.fd < 0) {
            auto const error = files::last_errno();
            mark_own_write(temp);
            return std::unexpected(error);
        }
        if (auto error = files::write_all(file.fd, bytes))
            return fail(error);
        if (::fsync(file.fd) != 0)
            return fail(files::last_errno());
        if (::close(std::exchange(file.fd, -1)) != 0)
            return fail(files::last_errno());
    }
    for (std::uint64_t n = 0;; ++n) {
        auto const name = name_for(n);
        // Names seen taken are passed over without a mark, so an outside file's own events stay reported.
        if (exists_at(dir.fd, name))
            continue;
        auto const candidate = folder / name;
        record_self_write(candidate, FileState::pending());
        auto const failure = rename_no_replace(dir.fd, temp_name.c_str(), dir.fd, name.c_str(), false);
        mark_own_write(candidate);
        if (failure == EEXIST)
            continue;
        if (failure != 0)
            return fail({ failure, std::generic_category() });
        mark_own_write(temp);
        ::fsync(dir.fd);
        return candidate;
    }
}

std::expected<fs::path, std::error_code> create_new_folder(fs::path const& parent, NameCandidate const& name_for)
{
    Descriptor dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return std::unexpected(files::last_errno());
    for (std::uint64_t n = 0;; ++n) {
        auto const name = name_for(n);
        if (exists_at(dir.fd, name))
            continue;
        if (::mkdirat(dir.fd, name.c_str(), 0777) == 0)
            return parent / name;
        if (errno != EEXIST)
            return std::unexpected(files::last_errno());
    }
}

std::expected<void, std::error_code> move_no_replace(fs::path const& from, fs::path const& to)
{
    struct stat info {};
    bool const is_folder = ::lstat(from.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // Marked before the move too: inotify can report it before the call returns.
    record_self_write(from, FileState::pending());
    record_self_write(to, FileState::pending());
    auto const failure = rename_no_replace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), is_folder);
    mark_own_write(from);
    mark_own_write(to);
    if (failure != 0)
        return std::unexpected(std::error_code(failure, std::generic_category()));
    return {};
}

}
