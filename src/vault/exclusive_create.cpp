/*
 * Creates and moves entries so that an existing name is not taken over. write_new_file finishes a
 * temp file in the target folder first and only then looks for a free name, while
 * create_new_folder tries mkdirat on each name directly. Both hold one descriptor of the folder
 * and do all their work relative to it. Files and moves are announced with a pending self-write
 * mark before the disk changes and marked again afterwards.
 */
#include "vault/exclusive_create.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "vault/self_write_marks.hpp"
#include "vault/write_errors.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// The folder of a new entry, reached from the vault; a way that leaves it is "path escapes vault".
std::expected<files::FileDescriptor, std::error_code> open_in_vault(fs::path const& root, fs::path const& folder)
{
    auto opened = files::open_folder_beneath(folder, root);
    if (!opened && opened.error() == std::errc::cross_device_link)
        return std::unexpected(make_error_code(WriteError::OutsideProject));
    return opened;
}

bool exists_at(int dir, std::string const& name)
{
    struct stat info {};
    // A failed lookup of any kind reads as free. That is harmless because this is only a first
    // look; the exclusive operation that follows decides.
    return ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames within or across folders, refusing an existing destination. 0 or an errno value.
int rename_no_replace(int from_dir, char const* from, int to_dir, char const* to, bool is_folder)
{
    if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only these errors mean that the flag is not supported. Others, EEXIST among them, are real
    // results and go back to the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A file system without the flag: a hard link is just as exclusive for files.
    if (!is_folder) {
        // linkat fails with EEXIST when the name is taken, so callers see the same error as from
        // the rename.
        if (::linkat(from_dir, from, to_dir, to, 0) != 0)
            return errno;
        ::unlinkat(from_dir, from, 0);
        return 0;
    }
    // Folders cannot be hard-linked. A plain rename would replace an empty folder at the
    // destination, hence the test before it.
    struct stat info {};
    if (::fstatat(to_dir, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(from_dir, from, to_dir, to) == 0 ? 0 : errno;
}

}

std::expected<fs::path, std::error_code> write_new_file(fs::path const& root, fs::path const& folder,
    NameCandidate const& name_for, std::string_view bytes)
{
    auto opened = open_in_vault(root, folder);
    if (!opened)
        return std::unexpected(opened.error());
    auto const& dir = *opened;
    // The temp file lives in the target folder, so the later move stays within one file system.
    auto const temp_name = files::temp_file_name(name_for(0), files::next_temp_number());
    auto const temp = folder / temp_name;
    record_self_write(temp, FileState::pending());
    // For failures once the temp file exists: it is removed first, then marked, so the mark
    // follows the last change to that path.
    auto fail = [&](std::error_code error) -> std::expected<fs::path, std::error_code> {
        ::unlinkat(dir.get(), temp_name.c_str(), 0);
        mark_own_write(temp);
        return std::unexpected(error);
    };
    {
        files::FileDescriptor file(
            ::openat(dir.get(), temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        // Does not use fail: with O_EXCL the open may have failed because another file holds the
        // temp name, and that file must not be unlinked. The error is saved first, since the
        // marking may change errno.
        if (file.get() < 0) {
            auto const error = files::last_errno();
            mark_own_write(temp);
            return std::unexpected(error);
        }
        if (auto error = files::write_all(file.get(), bytes))
            return fail(error);
        // Synced before the file gets its final name, so a crash cannot leave that name on
        // half-written data. Close is checked too, because some file systems report write errors
        // only there.
        if (::fsync(file.get()) != 0)
            return fail(files::last_errno());
        if (auto error = file.close())
            return fail(error);
    }
    // Ends at the first free name or at an error other than EEXIST, so name_for must give a new
    // name for each n. With post.md and post-1.md taken, the file lands on post-2.md.
    for (std::uint64_t n = 0;; ++n) {
        auto const name = name_for(n);
        // Names seen taken are passed over without a mark, so an outside file's own events stay reported.
        if (exists_at(dir.get(), name))
            continue;
        auto const candidate = folder / name;
        record_self_write(candidate, FileState::pending());
        auto const failure = rename_no_replace(dir.get(), temp_name.c_str(), dir.get(), name.c_str(), false);
        mark_own_write(candidate);
        // Someone took the name after the check above. The temp file is still whole, so the next
        // name can be tried with it.
        if (failure == EEXIST)
            continue;
        if (failure != 0)
            return fail({ failure, std::generic_category() });
        // The move has taken the temp name away. The folder is then synced so that the new name
        // reaches the disk as well as the bytes.
        mark_own_write(temp);
        ::fsync(dir.get());
        return candidate;
    }
}

std::expected<fs::path, std::error_code> create_new_folder(fs::path const& root, fs::path const& parent,
    NameCandidate const& name_for)
{
    auto opened = open_in_vault(root, parent);
    if (!opened)
        return std::unexpected(opened.error());
    auto const& dir = *opened;
    for (std::uint64_t n = 0;; ++n) {
        auto const name = name_for(n);
        if (exists_at(dir.get(), name))
            continue;
        // No temp step is needed: mkdirat either makes the folder or fails with EEXIST, and then
        // the next number is tried.
        if (::mkdirat(dir.get(), name.c_str(), 0777) == 0)
            return parent / name;
        if (errno != EEXIST)
            return std::unexpected(files::last_errno());
    }
}

std::expected<void, std::error_code> move_no_replace(fs::path const& from, fs::path const& to)
{
    struct stat info {};
    // lstat makes a link to a folder count as a file, which can be hard-linked. If nothing is at
    // `from`, the rename below reports it.
    bool const is_folder = ::lstat(from.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // Marked before the move too: inotify can report it before the call returns.
    record_self_write(from, FileState::pending());
    record_self_write(to, FileState::pending());
    auto const failure = rename_no_replace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), is_folder);
    // Both marks are set before the result is looked at, so a failed move leaves no pending mark
    // behind.
    mark_own_write(from);
    mark_own_write(to);
    if (failure != 0)
        return std::unexpected(std::error_code(failure, std::generic_category()));
    return {};
}

}
