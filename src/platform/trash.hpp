#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velk::platform {

// Why an entry could not be moved to the trash.
struct TrashFailure {
    enum class Kind {
        Missing, // nothing there any more
        Denied, // no permission, or a read-only file system
        Locked, // busy
        NoTrash, // the mount has no trash Velk may use
        Failed, // anything else
    };
    Kind kind;
    // A sentence for the log, naming the entry.
    std::string detail;
};

// Moves a file or folder (with everything inside it) to the user's trash through GIO, the freedesktop
// trash: $XDG_DATA_HOME/Trash on the home file system, the mount's own .Trash-$UID elsewhere.
std::expected<void, TrashFailure> move_to_trash(std::filesystem::path const& path);

// The failure for a GIO error code (GIOErrorEnum) and its message, for `path`.
TrashFailure trash_failure(int gio_error_code, std::string const& message, std::filesystem::path const& path);

}
