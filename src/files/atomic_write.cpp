#include "files/atomic_write.hpp"

#include "files/error_text.hpp"
#include "text/utf8_text.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fmt/format.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velk::files {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_name_bytes = 255;

// Closes the descriptor on every path out of the writer.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    int get() const { return m_fd; }
    // Closes now, reporting the error: on some file systems a failed write only shows up at close.
    std::error_code close()
    {
        auto fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0 ? std::error_code() : last_errno();
    }

private:
    int m_fd;
};

bool holds_same_bytes(fs::path const& target, std::string_view bytes)
{
    // O_NONBLOCK: a FIFO at the target must not hold the writer until some program opens it.
    FileDescriptor file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (static_cast<std::uint64_t>(info.st_size) != bytes.size())
        return false;
    std::string buffer(64 * 1024, '\0');
    std::size_t offset = 0;
    while (true) {
        auto got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return offset == bytes.size();
        auto chunk = std::string_view(buffer.data(), static_cast<std::size_t>(got));
        if (offset + chunk.size() > bytes.size() || bytes.substr(offset, chunk.size()) != chunk)
            return false;
        offset += chunk.size();
    }
}

void tell_before(WriteObserver const* observer, fs::path const& path)
{
    if (observer)
        observer->before_change(path);
}

void tell_after(WriteObserver const* observer, fs::path const& path)
{
    if (observer)
        observer->after_change(path);
}

// Permission bits that grant no write to anyone mean the user marked the entry read-only. Checked on the
// bits rather than through the kernel, because root is never refused and rename() ignores the file's own
// mode.
bool marked_read_only(struct stat const& info)
{
    return (info.st_mode & 0222) == 0;
}

void sync_folder(fs::path const& folder)
{
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

}

std::error_code write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return last_errno();
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

std::uint64_t next_temp_number()
{
    static std::atomic<std::uint64_t> counter { 0 };
    return counter.fetch_add(1);
}

std::string temp_file_name(std::string_view name, std::uint64_t n)
{
    std::string base(name);
    if (base.empty() || text::lossy_utf8(base) != base)
        base = "velk-data";
    auto suffix = fmt::format(".{}.{}.tmp", ::getpid(), n);
    auto room = max_name_bytes - 1 - suffix.size();
    if (base.size() > room) {
        base.resize(room);
        // Cut before a partial character, so the temp name stays valid UTF-8.
        auto end = base.size();
        while (end > 0 && (static_cast<unsigned char>(base[end - 1]) & 0xC0) == 0x80)
            --end;
        if (end > 0 && static_cast<unsigned char>(base[end - 1]) >= 0xC0)
            --end;
        base.resize(end);
    }
    return "." + base + suffix;
}

std::expected<void, std::error_code> replace_file(fs::path const& temp, fs::path const& target, WriteObserver const* observer)
{
    // Tell about both paths before the rename too: inotify can report it before rename() returns.
    tell_before(observer, temp);
    tell_before(observer, target);
    auto renamed = ::rename(temp.c_str(), target.c_str()) == 0;
    auto error = renamed ? std::error_code() : last_errno();
    tell_after(observer, temp);
    tell_after(observer, target);
    if (!renamed)
        return std::unexpected(error);
    return {};
}

std::expected<WriteOutcome, std::error_code> write_file_atomically(fs::path const& target, std::string_view bytes,
    WriteOptions const& options)
{
    auto const& exact_mode = options.exact_mode;
    if (holds_same_bytes(target, bytes))
        return WriteOutcome::Unchanged;

    struct stat old {};
    bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && marked_read_only(old))
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    auto folder = target.parent_path();
    if (struct stat folder_info {}; !folder.empty() && ::stat(folder.c_str(), &folder_info) == 0
        && S_ISDIR(folder_info.st_mode) && marked_read_only(folder_info))
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    std::error_code error;
    if (!folder.empty())
        fs::create_directories(folder, error);
    if (error)
        return std::unexpected(error);

    auto temp = folder / temp_file_name(target.filename().native(), next_temp_number());
    tell_before(options.observer, temp);
    FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exact_mode.value_or(options.new_mode)));
    if (file.get() < 0) {
        auto failure = last_errno();
        tell_after(options.observer, temp);
        return std::unexpected(failure);
    }
    auto fail = [&](std::error_code failure) -> std::expected<WriteOutcome, std::error_code> {
        file.close();
        ::unlink(temp.c_str());
        tell_after(options.observer, temp);
        return std::unexpected(failure);
    };
    if (existed && !exact_mode) {
        // Owner first: changing it may clear set-id bits that the mode then restores.
        (void)::fchown(file.get(), old.st_uid, old.st_gid);
        (void)::fchmod(file.get(), old.st_mode & 07777);
    } else if (exact_mode) {
        // Exact bits, without the umask: state files must be 0600 even if they existed looser.
        (void)::fchmod(file.get(), *exact_mode);
    }
    if (auto failure = write_all(file.get(), bytes))
        return fail(failure);
    if (::fsync(file.get()) != 0)
        return fail(last_errno());
    if (auto failure = file.close())
        return fail(failure);
    if (auto replaced = replace_file(temp, target, options.observer); !replaced) {
        ::unlink(temp.c_str());
        return std::unexpected(replaced.error());
    }
    sync_folder(folder);
    return WriteOutcome::Written;
}

std::expected<WriteOutcome, std::error_code> write_file_atomically(fs::path const& target,
    std::span<std::uint8_t const> bytes, WriteOptions const& options)
{
    auto text = std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    return write_file_atomically(target, text, options);
}

}
