#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <sys/types.h>
#include <system_error>

namespace velk::vault {

enum class WriteOutcome { Unchanged, Written };

// Whether the writer refuses a target outside the open project. Project: a target whose canonical form
// (links followed, missing folders allowed) lies outside the open project fails with
// `WriteError::OutsideProject`; with no project open nothing is checked. None: for Velk's own state files
// in the app data folder, which lie outside every project.
enum class Containment { Project, None };

// The one way the core writes a file. When the target already holds exactly `bytes` it returns Unchanged
// and touches nothing (same inode, same modification time). A target whose permission bits grant no write
// to anyone fails with `errc::permission_denied` before anything is made; this check holds for root too.
// Otherwise missing parent folders are created, the bytes go to ".{name}.{pid}.{n}.tmp" beside the target
// (the name part shortened when the whole would pass 255 bytes), are synced, and the temp file is renamed
// over the target, both paths marked as own writes before and after the rename. The new file keeps the
// old one's permission bits and owner; a new file gets `new_mode` less the umask. `exact_mode` instead
// sets those bits whatever the old file had and ignores the umask (0600 state files). No failure leaves a
// temp file behind or the target half-written. A link at the target is replaced by a file; what it pointed
// to is untouched.
std::expected<WriteOutcome, std::error_code> write_file_atomically(std::filesystem::path const& target,
    std::string_view bytes, Containment containment = Containment::Project,
    std::optional<mode_t> exact_mode = std::nullopt, mode_t new_mode = 0666);

// The same for bytes held as numbers.
std::expected<WriteOutcome, std::error_code> write_file_atomically(std::filesystem::path const& target,
    std::span<std::uint8_t const> bytes, Containment containment = Containment::Project,
    std::optional<mode_t> exact_mode = std::nullopt, mode_t new_mode = 0666);

// The rename step: renames `temp` over `target`, marking both paths as own writes before the rename
// (Pending) and after it (their state then), whether or not it worked.
std::expected<void, std::error_code> replace_file(std::filesystem::path const& temp, std::filesystem::path const& target);

// Writes all of `bytes` to `fd`, going on after short writes and interruptions; the write error, if any.
std::error_code write_all(int fd, std::string_view bytes);

// The next value of the process-wide temp-file counter, starting at 0. Temp names of other operations
// (renaming notes) draw from it too, so they never collide with the writer's.
std::uint64_t next_temp_number();

// The temp file name used beside a target called `name`: ".{name}.{pid}.{n}.tmp", with `name` cut at a
// UTF-8 boundary so the whole stays within 255 bytes; "velk-data" stands for an empty name.
std::string temp_file_name(std::string_view name, std::uint64_t n);

}
