#include "files/atomic_write.hpp"

#include "files/error_text.hpp"
#include "files/file_descriptor.hpp"
#include "files/stale_temp_files.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velk::files {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_name_bytes = 255;

bool holds_same_bytes(int dir, std::string const& name, std::string_view bytes)
{
    // O_NONBLOCK: a FIFO at the target must not hold the writer until some program opens it.
    FileDescriptor file(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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

// Opens the folder `name` inside the folder `dir`, never leaving it: openat2 with RESOLVE_BENEATH refuses a
// link that leads out (Linux 5.6 and later); where the call is missing, O_NOFOLLOW refuses every link.
// With `no_links`, a link fails the open even where it stays inside.
int open_child_beneath(int dir, char const* name, bool no_links)
{
    open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (no_links ? RESOLVE_NO_SYMLINKS : 0);
    auto fd = ::syscall(SYS_openat2, dir, name, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS)
        return ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return static_cast<int>(fd);
}

// The folder at `rel` below the open folder `root`, reached one name at a time without leaving it;
// missing folders are made on the way unless `walk` says otherwise. A link that leads out, swapped in at any
// moment, fails the walk.
std::expected<FileDescriptor, std::error_code> walk_beneath(FileDescriptor dir, fs::path const& rel, FolderWalk walk)
{
    for (auto const& part : rel) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::unexpected(std::make_error_code(std::errc::cross_device_link));
        int next = open_child_beneath(dir.get(), part.c_str(), walk.no_links);
        if (next < 0 && errno == ENOENT && walk.make_missing) {
            if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
                return std::unexpected(last_errno());
            next = open_child_beneath(dir.get(), part.c_str(), walk.no_links);
        }
        if (next < 0) {
            // EXDEV: the walk would have left the folder; ELOOP: a link where a folder was.
            if (errno == EXDEV || errno == ELOOP)
                return std::unexpected(std::make_error_code(std::errc::cross_device_link));
            return std::unexpected(last_errno());
        }
        dir = FileDescriptor(next);
    }
    return dir;
}

// `path`'s canonical form (existing links followed, missing names allowed), which must lie in the
// canonical folder `root` or be it, else EXDEV. A path that cannot be resolved (a name too long) fails with
// its own error, not as being outside.
std::expected<fs::path, std::error_code> canonical_beneath(fs::path const& path, fs::path const& root)
{
    std::error_code error;
    auto const absolute = fs::absolute(path, error);
    if (error)
        return std::unexpected(error);
    auto canonical = fs::weakly_canonical(absolute, error);
    if (error)
        return std::unexpected(error);
    auto const rel = canonical.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..")
        return std::unexpected(std::make_error_code(std::errc::cross_device_link));
    return canonical;
}

// The open folder that will hold `target`. With `beneath`, the folder is reached as
// `open_folder_beneath` reaches it, and a link at the target leading out fails with EXDEV too. Without
// it the folder is made and opened by its path.
std::expected<FileDescriptor, std::error_code> open_parent(
    fs::path const& target, std::optional<fs::path> const& beneath, FolderWalk walk = {})
{
    auto folder = target.parent_path();
    if (!beneath) {
        std::error_code error;
        if (!folder.empty() && walk.make_missing)
            fs::create_directories(folder, error);
        if (error)
            return std::unexpected(error);
        FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() < 0)
            return std::unexpected(last_errno());
        return dir;
    }
    std::error_code error;
    auto const root = fs::canonical(*beneath, error);
    auto const absolute = error ? fs::path() : fs::absolute(target, error);
    if (error)
        return std::unexpected(error);
    if (auto inside = canonical_beneath(absolute, root); !inside)
        return std::unexpected(inside.error());
    return open_folder_beneath(absolute.parent_path(), root, walk);
}

// The target's own name, refused where it names no file.
std::expected<std::string, std::error_code> file_name_of(fs::path const& target)
{
    auto name = target.filename().native();
    if (name.empty() || name == "." || name == "..")
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    return name;
}

// Permission bits that grant no write to anyone mean the user marked the entry read-only. Checked on the
// bits rather than through the kernel, because root is never refused and rename() ignores the file's own
// mode.
bool marked_read_only(struct stat const& info)
{
    return (info.st_mode & 0222) == 0;
}

}

std::expected<FileDescriptor, std::error_code> open_folder_beneath(fs::path const& folder, fs::path const& beneath,
    FolderWalk walk)
{
    std::error_code error;
    auto const root = fs::canonical(beneath, error);
    if (error)
        return std::unexpected(error);
    auto const canonical = canonical_beneath(folder, root);
    if (!canonical)
        return std::unexpected(canonical.error());
    FileDescriptor root_dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root_dir.get() < 0)
        return std::unexpected(last_errno());
    return walk_beneath(std::move(root_dir), canonical->lexically_relative(root), walk);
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
    auto suffix = fmt::format(".{}.{}.tmp", temp_file_tag(), n);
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

namespace {

// The rename step inside one open folder, told to the observer as `replace_file` tells it.
std::expected<void, std::error_code> replace_in_folder(int dir, std::string const& temp_name, std::string const& name,
    fs::path const& temp, fs::path const& target, WriteObserver const* observer)
{
    tell_before(observer, temp);
    tell_before(observer, target);
    auto renamed = ::renameat(dir, temp_name.c_str(), dir, name.c_str()) == 0;
    auto error = renamed ? std::error_code() : last_errno();
    tell_after(observer, temp);
    tell_after(observer, target);
    if (!renamed)
        return std::unexpected(error);
    return {};
}

}

std::expected<WriteOutcome, std::error_code> write_file_atomically(fs::path const& target, std::string_view bytes,
    WriteOptions const& options)
{
    auto const& exact_mode = options.exact_mode;
    auto const name = file_name_of(target);
    if (!name)
        return std::unexpected(name.error());
    // The folder is opened (made when missing) first, so the comparison reads the very file the rename
    // would replace.
    auto folder_fd = open_parent(target, options.beneath);
    if (!folder_fd)
        return std::unexpected(folder_fd.error());
    int const dir = folder_fd->get();
    if (holds_same_bytes(dir, *name, bytes))
        return WriteOutcome::Unchanged;

    struct stat old {};
    bool existed = ::fstatat(dir, name->c_str(), &old, 0) == 0;
    if (existed && marked_read_only(old))
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    if (struct stat folder_info {}; ::fstat(dir, &folder_info) == 0 && marked_read_only(folder_info))
        return std::unexpected(std::make_error_code(std::errc::permission_denied));

    auto const folder = target.parent_path();
    auto const temp_name = temp_file_name(*name, next_temp_number());
    auto const temp = folder / temp_name;
    tell_before(options.observer, temp);
    FileDescriptor file(::openat(dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        exact_mode.value_or(options.new_mode)));
    if (file.get() < 0) {
        auto failure = last_errno();
        tell_after(options.observer, temp);
        return std::unexpected(failure);
    }
    auto fail = [&](std::error_code failure) -> std::expected<WriteOutcome, std::error_code> {
        file.close();
        ::unlinkat(dir, temp_name.c_str(), 0);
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
    if (auto replaced = replace_in_folder(dir, temp_name, *name, temp, target, options.observer); !replaced) {
        ::unlinkat(dir, temp_name.c_str(), 0);
        return std::unexpected(replaced.error());
    }
    ::fsync(dir);
    remove_orphan_temp_files(dir, folder, options.observer);
    return WriteOutcome::Written;
}

namespace {

bool same_file(DiskStamp const& a, DiskStamp const& b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size
        && a.seconds == b.seconds && a.nanoseconds == b.nanoseconds && a.hash == b.hash;
}

// The folder a checked write goes to: the stamp's folder, found where the path leads without making
// anything. Only where it is gone (and the write may re-create) are folders made again, past no link.
std::expected<FileDescriptor, std::error_code> open_expected_folder(fs::path const& target, Expectation const& expected,
    std::optional<fs::path> const& beneath)
{
    auto const& stamp = expected.stamp;
    if (stamp.folder_inode == 0)
        return open_parent(target, beneath);
    auto folder = open_parent(target, beneath, { .make_missing = false });
    if (!folder && folder.error() == std::errc::no_such_file_or_directory && expected.recreate)
        return open_parent(target, beneath, { .make_missing = true, .no_links = true });
    if (!folder)
        return folder;
    struct stat info {};
    if (::fstat(folder->get(), &info) != 0)
        return std::unexpected(last_errno());
    if (info.st_dev != stamp.folder_device || info.st_ino != stamp.folder_inode)
        return std::unexpected(make_error_code(DiskChange::FolderReplaced));
    return folder;
}

// What is at the name now, checked against the stamp: the file found (nothing for an empty name), or why
// the write must not go ahead.
std::expected<std::optional<StampedBytes>, std::error_code> check_target(int dir, std::string const& name,
    Expectation const& expected)
{
    auto found = read_stamped(dir, name);
    if (!found) {
        auto error = found.error();
        if (error == std::errc::no_such_file_or_directory) {
            if (expected.stamp.exists && !expected.recreate)
                return std::unexpected(error);
            return std::nullopt;
        }
        // A link or something other than a file where the stamp's file was.
        if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::invalid_argument)
            return std::unexpected(make_error_code(DiskChange::ChangedOnDisk));
        return std::unexpected(error);
    }
    return std::optional(std::move(*found));
}

bool not_supported(std::error_code error)
{
    return error == std::errc::invalid_argument || error == std::errc::function_not_supported
        || error == std::errc::operation_not_supported;
}

// Puts the temp file in place of the file `found` described, and makes sure that is what it displaced:
// the two are swapped, the displaced one is read again, and when it changed after the check they are
// swapped back. Where the file system cannot swap, the check is repeated right before a plain rename.
std::error_code swap_in(int dir, std::string const& temp_name, std::string const& name, DiskStamp const& found)
{
    if (::renameat2(dir, temp_name.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0) {
        auto error = last_errno();
        if (!not_supported(error))
            return error;
        auto again = read_stamped(dir, name);
        if (!again || !same_file(again->stamp, found))
            return make_error_code(DiskChange::ChangedOnDisk);
        return ::renameat(dir, temp_name.c_str(), dir, name.c_str()) == 0 ? std::error_code() : last_errno();
    }
    auto displaced = read_stamped(dir, temp_name);
    if (displaced && same_file(displaced->stamp, found))
        return {};
    // Back to how it was: what the other program wrote stays at the name.
    if (::renameat2(dir, temp_name.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0)
        return last_errno();
    return make_error_code(DiskChange::ChangedOnDisk);
}

// Puts the temp file at a name that must stay empty: whatever appeared there meanwhile is kept.
std::error_code place_new(int dir, std::string const& temp_name, std::string const& name)
{
    if (::renameat2(dir, temp_name.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    auto error = last_errno();
    if (not_supported(error) && ::linkat(dir, temp_name.c_str(), dir, name.c_str(), 0) == 0)
        return {};
    if (not_supported(error))
        error = last_errno();
    if (error == std::errc::file_exists)
        return make_error_code(DiskChange::ChangedOnDisk);
    return error;
}

}

std::expected<DiskStamp, std::error_code> write_file_checked(fs::path const& target, std::string_view bytes,
    Expectation const& expected, WriteOptions const& options)
{
    auto const name = file_name_of(target);
    if (!name)
        return std::unexpected(name.error());
    auto folder_fd = open_expected_folder(target, expected, options.beneath);
    if (!folder_fd)
        return std::unexpected(folder_fd.error());
    int const dir = folder_fd->get();
    auto found = check_target(dir, *name, expected);
    if (!found)
        return std::unexpected(found.error());
    if (*found && (*found)->bytes == bytes)
        return (*found)->stamp;
    if (*found && !expected.stamp.exists)
        return std::unexpected(expected.stamp.folder_inode == 0 ? std::make_error_code(std::errc::file_exists)
                                                                 : make_error_code(DiskChange::ChangedOnDisk));
    if (*found && !same_file((*found)->stamp, expected.stamp))
        return std::unexpected(make_error_code(DiskChange::ChangedOnDisk));

    struct stat old {};
    bool const existed = *found && ::fstatat(dir, name->c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && marked_read_only(old))
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    struct stat folder_info {};
    if (::fstat(dir, &folder_info) != 0)
        return std::unexpected(last_errno());
    if (marked_read_only(folder_info))
        return std::unexpected(std::make_error_code(std::errc::permission_denied));

    auto const folder = target.parent_path();
    auto const temp_name = temp_file_name(*name, next_temp_number());
    auto const temp = folder / temp_name;
    tell_before(options.observer, temp);
    FileDescriptor file(
        ::openat(dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.new_mode));
    if (file.get() < 0) {
        auto failure = last_errno();
        tell_after(options.observer, temp);
        return std::unexpected(failure);
    }
    auto fail = [&](std::error_code failure) -> std::expected<DiskStamp, std::error_code> {
        file.close();
        ::unlinkat(dir, temp_name.c_str(), 0);
        tell_after(options.observer, temp);
        return std::unexpected(failure);
    };
    if (existed) {
        (void)::fchown(file.get(), old.st_uid, old.st_gid);
        (void)::fchmod(file.get(), old.st_mode & 07777);
    }
    if (auto failure = write_all(file.get(), bytes))
        return fail(failure);
    if (::fsync(file.get()) != 0)
        return fail(last_errno());
    struct stat written {};
    if (::fstat(file.get(), &written) != 0)
        return fail(last_errno());
    if (auto failure = file.close())
        return fail(failure);
    if (options.before_replace)
        options.before_replace();

    tell_before(options.observer, target);
    auto failure = *found ? swap_in(dir, temp_name, *name, (*found)->stamp) : place_new(dir, temp_name, *name);
    // After a swap the temp name holds the displaced file, which is done with; otherwise it is ours, unused.
    ::unlinkat(dir, temp_name.c_str(), 0);
    tell_after(options.observer, temp);
    tell_after(options.observer, target);
    if (failure)
        return std::unexpected(failure);
    ::fsync(dir);
    remove_orphan_temp_files(dir, folder, options.observer);
    return DiskStamp { .folder_device = folder_info.st_dev, .folder_inode = folder_info.st_ino, .exists = true,
        .device = written.st_dev, .inode = written.st_ino, .size = static_cast<std::uint64_t>(written.st_size),
        .seconds = written.st_mtim.tv_sec, .nanoseconds = written.st_mtim.tv_nsec, .hash = content_hash(bytes) };
}

std::expected<void, std::error_code> create_file_exclusively(fs::path const& target, std::string_view bytes,
    std::optional<fs::path> const& beneath, mode_t mode)
{
    auto const name = file_name_of(target);
    if (!name)
        return std::unexpected(name.error());
    auto folder = open_parent(target, beneath);
    if (!folder)
        return std::unexpected(folder.error());
    // O_EXCL refuses anything at the name, a dangling link included, and never follows one.
    FileDescriptor file(::openat(folder->get(), name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0)
        return std::unexpected(last_errno());
    if (auto failure = write_all(file.get(), bytes))
        return std::unexpected(failure);
    if (auto failure = file.close())
        return std::unexpected(failure);
    return {};
}

std::expected<WriteOutcome, std::error_code> write_file_atomically(fs::path const& target,
    std::span<std::uint8_t const> bytes, WriteOptions const& options)
{
    auto text = std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    return write_file_atomically(target, text, options);
}

}
