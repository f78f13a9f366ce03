#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <sys/types.h>

// Marks of the files Velk itself just wrote, so the watcher can tell its own writes from outside changes.
// A process-wide map from path key to how the file looked after the write; a mark lives 5 seconds.
namespace velk::vault {

struct FileState {
    enum class Kind { Pending, Missing, Directory, File };
    Kind kind { Kind::Missing };
    // For File: the entry's own size, modification time, change time and inode (links not followed).
    // The change time and inode make an outside write in the same clock tick, or an outside file renamed
    // into place, still differ.
    std::uint64_t size { 0 };
    timespec modified {};
    timespec changed {};
    ino_t inode { 0 };

    // A write in progress: matches whatever the file looks like.
    static FileState pending() { return { .kind = Kind::Pending }; }
};

// The state of `path` now, without following a final link (a link counts as a file). Missing on any error.
FileState file_state(std::filesystem::path const& path);

// True when the two states describe the same entry: both Missing, both Directory, or both File with equal
// size, modification time, change time and inode. Pending matches anything.
bool same_state(FileState const& mark, FileState const& now);

using MarkClock = std::chrono::steady_clock;

// Records that Velk wrote `path`, leaving it in `state`; replaces an older mark of the same key and
// prunes marks 5 s or older. `at` is for tests that need an old mark.
void record_self_write(std::filesystem::path const& path, FileState state, MarkClock::time_point at = MarkClock::now());

// Records `path` with its current state.
void mark_own_write(std::filesystem::path const& path);

// True when `path` carries a mark younger than 5 s whose state still matches the file now. A match does
// not consume the mark.
bool is_own_write(std::filesystem::path const& path);

}
