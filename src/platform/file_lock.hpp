#pragma once

#include <filesystem>

namespace velk::platform {

// An exclusive `flock` on "{file}.lock" beside a state file, held for the object's lifetime. Each window
// is its own process, so a read-merge-write of a file that every window shares (the preferences, the
// folder grants, the crash reports) holds it, and no window's update is lost to another's. A lock file
// that cannot be made leaves the update unguarded rather than refused: losing a racing update is better
// than losing every one.
class StateFileLock {
public:
    explicit StateFileLock(std::filesystem::path const& file);
    ~StateFileLock();
    StateFileLock(StateFileLock const&) = delete;
    StateFileLock& operator=(StateFileLock const&) = delete;

private:
    int m_fd { -1 };
};

}
