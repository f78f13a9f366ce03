#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// Recursive folder watching on inotify, with no display and no knowledge of vaults: one watch per folder,
// kept true as folders appear, move and vanish. The vault watcher narrows and gathers what it reports.
namespace velk::platform {

// One change seen in the tree. Paths are absolute, built from the watched root and the names inotify gives.
struct TreeEvent {
    enum class Kind {
        // An entry appeared: created in place, or found by the scan of a folder that just appeared.
        Created,
        // Contents or metadata of an entry changed.
        Changed,
        Removed,
        // Half of a rename whose other half lies outside the tree (moved out, or in from outside).
        MovedFrom,
        MovedTo,
        // A rename inside the tree, both halves paired by their inotify cookie.
        Moved,
        // The kernel's queue overflowed: changes were lost. The watch table has been rebuilt.
        Overflow,
        // A folder that should be watched could not be (`error` says why; ENOSPC is the watch limit).
        Unwatched,
    };
    Kind kind { Kind::Changed };
    std::filesystem::path path;
    // Moved only: where `path` went.
    std::filesystem::path to;
    bool is_dir { false };
    std::error_code error;
};

// Called on the watcher's own reader thread, in the order the changes happened.
using TreeEventFn = std::function<void(TreeEvent const&)>;

// True for a folder to watch and scan; false keeps the watcher out of it and everything below it.
// Never asked about the root.
using FolderFilter = std::function<bool(std::filesystem::path const& folder)>;

struct TreeWatchOptions {
    // At most this many folders are watched; past it adding a watch fails with ENOSPC as the kernel's
    // `max_user_watches` does. Lets tests reach the limit without changing the system's.
    std::size_t watch_limit { std::numeric_limits<std::size_t>::max() };
};

// Watches a folder and every folder below it that the filter admits. Links are never followed, so a
// change is reported once, under its real path.
class TreeWatch {
public:
    // Watches `root` (give it canonical) and its admitted folders, then starts the reader thread. Fails
    // with the error of inotify_init1 or of the first inotify_add_watch that ran out of watches or memory
    // (ENOSPC, ENOMEM); a folder that cannot be read is left out quietly. Returns once every folder
    // present is watched, so a change made after it returns is reported.
    static std::expected<std::unique_ptr<TreeWatch>, std::error_code> start(std::filesystem::path root,
        FolderFilter filter, TreeEventFn on_event, TreeWatchOptions options = {});

    // Stops and joins the reader thread and closes the inotify descriptor; no callback runs afterwards.
    // Must not be called from inside the callback.
    ~TreeWatch();

    TreeWatch(TreeWatch const&) = delete;
    TreeWatch& operator=(TreeWatch const&) = delete;

    // The folders watched now, sorted. For tests and benchmarks: the table the reader thread keeps.
    std::vector<std::string> watched_folders() const;

    struct State;

private:
    explicit TreeWatch(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}
