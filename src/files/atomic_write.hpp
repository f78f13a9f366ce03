#pragma once

#include "files/disk_stamp.hpp"
#include "files/file_descriptor.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace velk::files {

enum class WriteOutcome { Unchanged, Written };

// Told about every path the writer is about to change and has just changed, so a folder watcher can tell
// the program's own writes from outside ones.
class WriteObserver {
public:
    virtual ~WriteObserver() = default;
    virtual void before_change(std::filesystem::path const& path) const = 0;
    virtual void after_change(std::filesystem::path const& path) const = 0;
};

struct WriteOptions {
    // Sets these permission bits whatever the old file had, ignoring the umask (0600 state files).
    std::optional<mode_t> exact_mode;
    // The bits of a new file, less the umask.
    mode_t new_mode { 0666 };
    WriteObserver const* observer { nullptr };
    // When set, the target's folder is reached from this folder by descriptors (openat2 RESOLVE_BENEATH,
    // else one O_NOFOLLOW name at a time), so a folder swapped for a link mid-write cannot send the write
    // elsewhere. A target whose canonical form lies outside it fails with `errc::cross_device_link`.
    std::optional<std::filesystem::path> beneath;
    // Runs after a checked write's checks and temp file, right before its rename (tests hold it there).
    std::function<void()> before_replace;
};

// The one way the program writes a file. When the target already holds exactly `bytes` it returns
// Unchanged and touches nothing (same inode, same modification time). A target whose permission bits
// grant no write to anyone fails with `errc::permission_denied` before anything is made; this check holds
// for root too. Otherwise missing parent folders are created, the bytes go to ".{name}.{tag}.{n}.tmp"
// beside the target (the name part shortened when the whole would pass 255 bytes), are synced, and the
// temp file is renamed over the target. The new file keeps the old one's permission bits and owner; a new
// file gets `new_mode` less the umask, or `exact_mode`. No failure leaves a temp file behind or the target
// half-written. A link at the target is replaced by a file; what it pointed to is untouched. Temp files of
// this writer whose process is gone (a save killed part-way) are removed from the folder after a write.
std::expected<WriteOutcome, std::error_code> write_file_atomically(
    std::filesystem::path const& target, std::string_view bytes, WriteOptions const& options = {});

// What a checked write expects at its target: the stamp of the file as the caller last read or wrote it.
struct Expectation {
    DiskStamp stamp;
    // The file may have vanished since: it is then written again, only in the folder it was in (or, when
    // that folder is gone too, in folders made again without passing a link).
    bool recreate { false };
};

// `write_file_atomically` for an editor that holds a copy of the file: the write goes ahead only while the
// target is still the file `expected` describes (its folder, device, inode, size, modification time and
// the hash of its bytes, read beneath the folder descriptor the write uses), and answers the stamp of what
// it leaves there. A target that already holds `bytes` is left alone and its stamp answered, whatever the
// stamp said. Refusals: `DiskChange::FolderReplaced` when the folder at the path is another folder than
// the stamp's; `DiskChange::ChangedOnDisk` when the file is another one or holds other bytes, or when
// something appeared at a name the stamp says was empty (a new file: `errc::file_exists`); ENOENT when the
// file vanished and `recreate` is off. The rename swaps the new file in and checks the file it displaced:
// one changed after the check is swapped back, so a write landing at any moment before the rename is
// never lost.
std::expected<DiskStamp, std::error_code> write_file_checked(std::filesystem::path const& target,
    std::string_view bytes, Expectation const& expected, WriteOptions const& options = {});

// The same for bytes held as numbers.
std::expected<WriteOutcome, std::error_code> write_file_atomically(
    std::filesystem::path const& target, std::span<std::uint8_t const> bytes, WriteOptions const& options = {});

// Creates a new file at `target` holding `bytes`, written directly (not atomically, no observer). Anything
// already at the name, a dangling link included, fails with `errc::file_exists`. The folder is reached as
// the writer reaches it: missing folders are made, by descriptors from `beneath` when that is given. A
// failed write leaves the partly written file.
std::expected<void, std::error_code> create_file_exclusively(std::filesystem::path const& target,
    std::string_view bytes, std::optional<std::filesystem::path> const& beneath = std::nullopt, mode_t mode = 0666);

// The writer's way to a folder under `beneath`: `folder` is reached from `beneath` by descriptors, one name
// at a time (openat2 RESOLVE_BENEATH, else O_NOFOLLOW), missing folders made on the way, so a folder swapped
// for a link at any moment cannot lead outside. A folder whose canonical form lies outside `beneath` fails
// with `errc::cross_device_link`, as does a link met on the way that leads out of its folder.
// How the writer walks to a folder: whether missing folders are made, and whether any link on the way
// (even one that stays inside) fails the walk with `errc::cross_device_link`.
struct FolderWalk {
    bool make_missing { true };
    bool no_links { false };
};
std::expected<FileDescriptor, std::error_code> open_folder_beneath(std::filesystem::path const& folder,
    std::filesystem::path const& beneath, FolderWalk walk = {});

// The rename step: renames `temp` over `target`, telling `observer` (if any) about both paths before and
// after the rename, whether or not it worked.
std::expected<void, std::error_code> replace_file(
    std::filesystem::path const& temp, std::filesystem::path const& target, WriteObserver const* observer = nullptr);

// Writes all of `bytes` to `fd`, going on after short writes and interruptions; the write error, if any.
std::error_code write_all(int fd, std::string_view bytes);

// The next value of the process-wide temp-file counter, starting at 0. Temp names of other operations
// (renaming notes) draw from it too, so they never collide with the writer's.
std::uint64_t next_temp_number();

// The temp file name used beside a target called `name`: ".{name}.{tag}.{n}.tmp", where {tag} is
// `temp_file_tag()` ("{pid}-{start}"), with `name` cut at a UTF-8 boundary so the whole stays within 255 bytes;
// "velk-data" stands for an empty name.
std::string temp_file_name(std::string_view name, std::uint64_t n);

}
