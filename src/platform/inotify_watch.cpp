#include "platform/inotify_watch.hpp"

#include <array>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace velk::platform {

namespace fs = std::filesystem;

namespace {

// Links are not followed (a change is reported once, under its real path). IN_ONLYDIR refuses a folder
// that was replaced by a file between the event and the watch.
constexpr std::uint32_t folder_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The depth every walk of the vault goes to, so a note the tree and the index show is also watched. The
// scan keeps its own stack, so the depth costs no call stack.
constexpr std::size_t max_depth = 256;

// How long a rename's "from" half waits for its "to" half when a read ends between the two.
constexpr int pair_wait_ms = 10;

bool is_within(std::string const& path, std::string const& folder)
{
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

}

struct TreeWatch::State {
    fs::path root;
    FolderFilter filter;
    TreeEventFn on_event;
    TreeWatchOptions options;
    int inotify { -1 };
    int stop { -1 };
    std::thread reader;

    // The watch table: only the reader thread changes it once started; the mutex is for readers elsewhere.
    mutable std::mutex table_mutex;
    std::unordered_map<int, std::string> path_of;
    std::map<std::string, int> watch_of;

    // A rename's "from" half, held until the next event shows whether its "to" half is in the tree.
    struct PendingMove {
        std::uint32_t cookie;
        fs::path path;
        bool is_dir;
    };
    std::optional<PendingMove> pending;

    ~State()
    {
        if (inotify >= 0)
            ::close(inotify);
        if (stop >= 0)
            ::close(stop);
    }

    void emit(TreeEvent event) const { on_event(event); }

    std::expected<int, std::error_code> add_watch(fs::path const& folder)
    {
        std::scoped_lock lock(table_mutex);
        if (path_of.size() >= options.watch_limit && !watch_of.contains(folder.native()))
            return std::unexpected(std::error_code(ENOSPC, std::system_category()));
        int wd = ::inotify_add_watch(inotify, folder.c_str(), folder_mask);
        if (wd < 0)
            return std::unexpected(std::error_code(errno, std::system_category()));
        // The same folder may come back under a new name (a rename raced with a scan): keep one entry.
        if (auto old = path_of.find(wd); old != path_of.end() && old->second != folder.native())
            watch_of.erase(old->second);
        path_of[wd] = folder.native();
        watch_of[folder.native()] = wd;
        return wd;
    }

    // Forgets a watch the kernel dropped (its folder was deleted, or we removed it).
    void forget(int wd)
    {
        std::scoped_lock lock(table_mutex);
        auto found = path_of.find(wd);
        if (found == path_of.end())
            return;
        if (auto back = watch_of.find(found->second); back != watch_of.end() && back->second == wd)
            watch_of.erase(back);
        path_of.erase(found);
    }

    std::optional<std::string> folder_of(int wd) const
    {
        std::scoped_lock lock(table_mutex);
        auto found = path_of.find(wd);
        if (found == path_of.end())
            return std::nullopt;
        return found->second;
    }

    bool is_watched(fs::path const& folder) const
    {
        std::scoped_lock lock(table_mutex);
        return watch_of.contains(folder.native());
    }

    // The entries of `folder` and of every folder below it, `folder` itself first.
    std::vector<std::pair<std::string, int>> subtree(std::string const& folder) const
    {
        std::vector<std::pair<std::string, int>> found;
        if (auto self = watch_of.find(folder); self != watch_of.end())
            found.emplace_back(*self);
        // Children sort after folder + "/", and no unrelated name ("a b" beside "a") sorts among them.
        for (auto it = watch_of.lower_bound(folder + "/"); it != watch_of.end() && is_within(it->first, folder); ++it)
            found.emplace_back(*it);
        return found;
    }

    void remove_tree(fs::path const& folder)
    {
        std::scoped_lock lock(table_mutex);
        for (auto const& [path, wd] : subtree(folder.native())) {
            ::inotify_rm_watch(inotify, wd);
            path_of.erase(wd);
            watch_of.erase(path);
        }
    }

    void rename_tree(fs::path const& from, fs::path const& to)
    {
        std::scoped_lock lock(table_mutex);
        for (auto const& [path, wd] : subtree(from.native())) {
            auto moved = to.native() + path.substr(from.native().size());
            watch_of.erase(path);
            watch_of[moved] = wd;
            path_of[wd] = moved;
        }
    }

    static bool out_of_watches(std::error_code const& error)
    {
        return error.value() == ENOSPC || error.value() == ENOMEM;
    }

    struct TreeWalk {
        // Every entry found is reported as Created: a folder that appears with files already inside is
        // reported whole.
        bool report_entries { false };
        // The walk that starts watching: only it fails, when the top or the watch limit fails it.
        bool first { false };
        // Collects the watches that are in place.
        std::set<int>* seen { nullptr };
    };

    // Watches `top` and the admitted folders below it, each before it is read, so an entry made while
    // the walk runs is either seen by the scan or reported by the new watch.
    std::expected<void, std::error_code> add_tree(fs::path const& top, TreeWalk walk)
    {
        std::vector<std::pair<fs::path, std::size_t>> stack { { top, 0 } };
        while (!stack.empty()) {
            auto [folder, depth] = std::move(stack.back());
            stack.pop_back();
            auto wd = add_watch(folder);
            if (wd && walk.seen)
                walk.seen->insert(*wd);
            if (!wd && walk.first && (folder == top || out_of_watches(wd.error())))
                return std::unexpected(wd.error());
            if (!wd && wd.error().value() == ENOSPC)
                emit({ .kind = TreeEvent::Kind::Unwatched, .path = folder, .is_dir = true, .error = wd.error() });
            else if (!wd)
                continue;
            scan(folder, depth, walk.report_entries, stack);
        }
        return {};
    }

    void scan(fs::path const& folder, std::size_t depth, bool report, std::vector<std::pair<fs::path, std::size_t>>& stack)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (auto const* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            auto child = folder / name;
            bool is_dir = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                is_dir = ::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            if (report)
                emit({ .kind = TreeEvent::Kind::Created, .path = child, .is_dir = is_dir });
            if (is_dir && depth + 1 < max_depth && filter(child))
                stack.emplace_back(std::move(child), depth + 1);
        }
        ::closedir(dir);
    }

    // After an overflow the table may have missed new folders and dropped ones: walk again and keep only
    // the watches the walk found.
    void resync()
    {
        std::set<int> before;
        {
            std::scoped_lock lock(table_mutex);
            for (auto const& entry : path_of)
                before.insert(entry.first);
        }
        std::set<int> seen;
        (void)add_tree(root, { .seen = &seen });
        for (int wd : before) {
            if (!seen.contains(wd)) {
                ::inotify_rm_watch(inotify, wd);
                forget(wd);
            }
        }
    }

    // The table is brought up to date before the event goes out, so a listener sees it true.
    void moved(PendingMove const& from, fs::path const& to)
    {
        bool watched = from.is_dir && is_watched(from.path);
        bool admitted = from.is_dir && filter(to);
        if (watched && admitted)
            rename_tree(from.path, to);
        else if (watched)
            remove_tree(from.path);
        emit({ .kind = TreeEvent::Kind::Moved, .path = from.path, .to = to, .is_dir = from.is_dir });
        if (!watched && admitted)
            (void)add_tree(to, { .report_entries = true });
    }

    // The "to" half never came: the entry left the tree, and its folders must not stay watched under a
    // name that now means something else.
    void settle_pending()
    {
        if (!pending)
            return;
        auto from = std::move(*pending);
        pending.reset();
        if (from.is_dir)
            remove_tree(from.path);
        emit({ .kind = TreeEvent::Kind::MovedFrom, .path = from.path, .is_dir = from.is_dir });
    }

    void handle(inotify_event const& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            settle_pending();
            resync();
            emit({ .kind = TreeEvent::Kind::Overflow, .path = root, .is_dir = true });
            return;
        }
        bool pairs = (event.mask & IN_MOVED_TO) && pending && pending->cookie == event.cookie;
        if (!pairs)
            settle_pending();
        if (event.mask & IN_IGNORED) {
            forget(event.wd);
            return;
        }
        auto folder = folder_of(event.wd);
        if (!folder)
            return;
        bool is_dir = event.mask & IN_ISDIR;
        if (event.len == 0 || event.name[0] == '\0') {
            // The folder itself: its parent reports what happened to it, except for the root. A root that
            // moved away would go on reporting under names that are no longer true, so it is let go.
            if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && *folder == root.native()) {
                remove_tree(root);
                emit({ .kind = TreeEvent::Kind::Removed, .path = root, .is_dir = true });
            }
            return;
        }
        fs::path path = fs::path(*folder) / event.name;
        if (pairs) {
            auto from = std::move(*pending);
            pending.reset();
            moved(from, path);
        } else if (event.mask & IN_MOVED_FROM) {
            pending = PendingMove { event.cookie, path, is_dir };
        } else if (event.mask & IN_MOVED_TO) {
            emit({ .kind = TreeEvent::Kind::MovedTo, .path = path, .is_dir = is_dir });
            if (is_dir && filter(path))
                (void)add_tree(path, { .report_entries = true });
        } else if (event.mask & IN_CREATE) {
            emit({ .kind = TreeEvent::Kind::Created, .path = path, .is_dir = is_dir });
            if (is_dir && filter(path))
                (void)add_tree(path, { .report_entries = true });
        } else if (event.mask & IN_DELETE) {
            emit({ .kind = TreeEvent::Kind::Removed, .path = path, .is_dir = is_dir });
        } else if (event.mask & (IN_MODIFY | IN_ATTRIB)) {
            emit({ .kind = TreeEvent::Kind::Changed, .path = path, .is_dir = is_dir });
        }
    }

    void run()
    {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (;;) {
            std::array<pollfd, 2> fds { { { inotify, POLLIN, 0 }, { stop, POLLIN, 0 } } };
            int ready = ::poll(fds.data(), fds.size(), pending ? pair_wait_ms : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || fds[1].revents)
                return;
            if (ready == 0) {
                settle_pending();
                continue;
            }
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            auto length = ::read(inotify, buffer.data(), buffer.size());
            if (length < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (length <= 0)
                return;
            for (char const* at = buffer.data(); at < buffer.data() + length;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                handle(*event);
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
};

std::expected<std::unique_ptr<TreeWatch>, std::error_code> TreeWatch::start(fs::path root, FolderFilter filter,
    TreeEventFn on_event, TreeWatchOptions options)
{
    auto state = std::make_unique<State>();
    state->root = std::move(root);
    state->filter = std::move(filter);
    state->on_event = std::move(on_event);
    state->options = options;
    state->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->inotify < 0)
        return std::unexpected(std::error_code(errno, std::system_category()));
    state->stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->stop < 0)
        return std::unexpected(std::error_code(errno, std::system_category()));
    if (auto walked = state->add_tree(state->root, { .first = true }); !walked)
        return std::unexpected(walked.error());
    auto* raw = state.get();
    state->reader = std::thread([raw] { raw->run(); });
    return std::unique_ptr<TreeWatch>(new TreeWatch(std::move(state)));
}

TreeWatch::TreeWatch(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

TreeWatch::~TreeWatch()
{
    std::uint64_t one = 1;
    // The eventfd counter cannot overflow from one write; a failed write would only mean it is already set.
    (void)!::write(m_state->stop, &one, sizeof one);
    if (m_state->reader.joinable())
        m_state->reader.join();
}

std::vector<std::string> TreeWatch::watched_folders() const
{
    std::scoped_lock lock(m_state->table_mutex);
    std::vector<std::string> folders;
    for (auto const& entry : m_state->watch_of)
        folders.push_back(entry.first);
    return folders;
}

}
