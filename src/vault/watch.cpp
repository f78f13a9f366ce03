#include "vault/watch.hpp"

#include "lib/events.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/self_write_marks.hpp"
#include "vault/watch_change.hpp"
#include "vault/watch_paths.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace velk::vault {

namespace fs = std::filesystem;
using platform::TreeEvent;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto quiet_period = std::chrono::milliseconds(220);
constexpr auto longest_batch = std::chrono::milliseconds(1500);

// Carries narrowed changes from the reader thread to the gathering thread.
struct Channel {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<RawChange> queue;
    bool stopped { false };

    void send(RawChange change)
    {
        {
            std::scoped_lock lock(mutex);
            queue.push_back(std::move(change));
        }
        wake.notify_one();
    }

    void stop()
    {
        {
            std::scoped_lock lock(mutex);
            stopped = true;
        }
        wake.notify_one();
    }
};

// What the reader thread's callback needs; shared so it outlives nothing it points at.
struct Narrowing {
    std::string root_key;
    std::shared_ptr<Channel> channel;
    std::atomic_bool limit_told { false };

    bool watched(fs::path const& path, bool is_dir) const
    {
        return is_watched_path(root_key, path, is_dir ? EntryType::Folder : EntryType::File);
    }

    void operator()(TreeEvent const& event)
    {
        using Kind = RawChange::Kind;
        switch (event.kind) {
        case TreeEvent::Kind::Created:
            return pass(Kind::Created, event);
        case TreeEvent::Kind::Changed:
            return pass(Kind::Changed, event);
        case TreeEvent::Kind::Removed:
            return pass(Kind::Removed, event);
        case TreeEvent::Kind::MovedFrom:
            return pass(Kind::RenameFrom, event);
        case TreeEvent::Kind::MovedTo:
            return pass(Kind::RenameTo, event);
        case TreeEvent::Kind::Overflow:
            return channel->send({ .kind = Kind::Overflow, .path = event.path });
        case TreeEvent::Kind::Unwatched:
            return tell_limit(event);
        case TreeEvent::Kind::Moved:
            break;
        }
        // A rename between a shown and a hidden name shows only its shown half: a note renamed to
        // "note.md~" is gone, a ".goutputstream" file renamed to a note is a new note.
        bool from = watched(event.path, event.is_dir);
        bool to = watched(event.to, event.is_dir);
        if (from && to)
            channel->send({ .kind = Kind::Rename, .path = event.path, .to = event.to });
        else if (from)
            channel->send({ .kind = Kind::RenameFrom, .path = event.path });
        else if (to)
            channel->send({ .kind = Kind::RenameTo, .path = event.to });
    }

    void pass(RawChange::Kind kind, TreeEvent const& event)
    {
        if (watched(event.path, event.is_dir))
            channel->send({ .kind = kind, .path = event.path });
    }

    // Said once per watch: every later folder would fail the same way.
    void tell_limit(TreeEvent const& event)
    {
        if (event.error.value() != ENOSPC || limit_told.exchange(true))
            return;
        std::fputs(fmt::format("Velk cannot watch {} for changes: the system's limit on watched folders is reached. "
                               "Changes in new folders go unnoticed until fs.inotify.max_user_watches is raised.\n",
                       path_text(event.path))
                       .c_str(),
            stderr);
    }
};

bool own_write(RawChange const& change)
{
    if (change.kind == RawChange::Kind::Overflow)
        return false;
    if (change.kind == RawChange::Kind::Rename)
        return is_own_write(change.path) && is_own_write(change.to);
    return is_own_write(change.path);
}

void flush(std::vector<RawChange>& batch)
{
    std::erase_if(batch, own_write);
    auto change = coalesce(batch);
    batch.clear();
    if (!change.empty())
        emit_event("vault-changed", nlohmann::json(change));
}

// The gathering thread: a batch ends 220 ms after its last change or 1.5 s after its first. On stop,
// whatever is still gathered is dropped.
void gather(std::shared_ptr<Channel> channel)
{
    std::vector<RawChange> batch;
    Clock::time_point first;
    Clock::time_point last;
    for (;;) {
        std::unique_lock lock(channel->mutex);
        auto ready = [&] { return channel->stopped || !channel->queue.empty(); };
        bool woke = true;
        if (batch.empty())
            channel->wake.wait(lock, ready);
        else
            woke = channel->wake.wait_until(lock, std::min(last + quiet_period, first + longest_batch), ready);
        if (channel->stopped)
            return;
        if (woke) {
            auto now = Clock::now();
            if (batch.empty())
                first = now;
            last = now;
            std::move(channel->queue.begin(), channel->queue.end(), std::back_inserter(batch));
            channel->queue.clear();
            if (now - first < longest_batch)
                continue;
        }
        lock.unlock();
        flush(batch);
    }
}

// The active watch: its folder watcher (the reader thread) and its gathering thread.
struct Watch {
    std::string root_key;
    std::shared_ptr<Channel> channel;
    std::unique_ptr<platform::TreeWatch> tree;
    std::thread gatherer;

    // Ends the reader thread, then tells the gathering thread to end; that one may still be delivering its
    // last event. Waits only for the reader thread, which never takes the slot's lock, so it may run under it.
    void stop()
    {
        // The reader thread first, so nothing is sent after the stop.
        tree.reset();
        channel->stop();
    }

    // Waits for the gathering thread, so never under the slot's lock: a receiver of its last event may be
    // calling watch_vault or unwatch_vault, which take that lock.
    ~Watch()
    {
        stop();
        // An event sink that unwatches from inside the event would otherwise join its own thread.
        if (gatherer.get_id() == std::this_thread::get_id())
            gatherer.detach();
        else if (gatherer.joinable())
            gatherer.join();
    }
};

struct Slot {
    std::mutex mutex;
    std::unique_ptr<Watch> watch;
};

Slot& current()
{
    static Slot slot;
    return slot;
}

std::string describe_watch_error(std::error_code const& error)
{
    if (error.value() == ENOSPC)
        return "the system's limit on watched folders is reached; raise fs.inotify.max_user_watches";
    if (error.value() == EMFILE)
        return "too many folder watchers are open; raise fs.inotify.max_user_instances";
    return fmt::format("{} (os error {})", std::strerror(error.value()), error.value());
}

}

std::expected<void, std::string> watch_vault(std::string const& vault, platform::TreeWatchOptions options)
{
    auto root = canonicalize(vault);
    if (!root)
        return std::unexpected(fmt::format("Cannot watch {}: the folder is not there any more.", vault));
    if (auto inside = ensure_in_project(*root); !inside)
        return std::unexpected(inside.error());
    auto key = path_key(*root);

    // Declared before the lock, so the old watch is waited for only after the lock is released.
    std::unique_ptr<Watch> old;
    auto& slot = current();
    std::scoped_lock lock(slot.mutex);
    if (slot.watch && slot.watch->root_key == key)
        return {};
    // Held while the old watch stops and the new one starts, so two never overlap.
    old = std::move(slot.watch);
    if (old)
        old->stop();

    auto watch = std::make_unique<Watch>();
    watch->root_key = key;
    watch->channel = std::make_shared<Channel>();
    auto narrowing = std::make_shared<Narrowing>();
    narrowing->root_key = key;
    narrowing->channel = watch->channel;
    auto tree = platform::TreeWatch::start(
        *root, [narrowing](fs::path const& folder) { return narrowing->watched(folder, true); },
        [narrowing](TreeEvent const& event) { (*narrowing)(event); }, options);
    if (!tree)
        return std::unexpected(fmt::format("Cannot watch this folder for changes ({}).", describe_watch_error(tree.error())));
    watch->tree = std::move(*tree);
    watch->gatherer = std::thread(gather, watch->channel);
    slot.watch = std::move(watch);
    return {};
}

std::expected<void, std::string> unwatch_vault()
{
    std::unique_ptr<Watch> old;
    {
        auto& slot = current();
        std::scoped_lock lock(slot.mutex);
        old = std::move(slot.watch);
    }
    // Stopped outside the lock: its last flush may still be delivering an event.
    old.reset();
    return {};
}

}
