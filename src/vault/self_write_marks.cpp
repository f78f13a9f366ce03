/*
 * Remembers how files looked after the program's own writes and tells whether a path still looks
 * that way. A writer can record a pending state before touching the path and call mark_own_write
 * afterwards, as rename_path does around its unlink. is_own_write then looks the path up by the
 * same key and compares the mark with the disk. The map is shared between threads under one mutex.
 */
#include "vault/self_write_marks.hpp"

#include "vault/path_key.hpp"

#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace velk::vault {

namespace {

constexpr auto mark_lifetime = std::chrono::seconds(5);

struct SelfWrite {
    FileState state;
    // Steady-clock time, so changing the system clock neither ages a mark nor revives it.
    MarkClock::time_point at;
};

struct Marks {
    std::mutex mutex;
    std::map<std::string, SelfWrite, std::less<>> by_key;
};

Marks& marks()
{
    static Marks instance;
    return instance;
}

bool same_time(timespec const& a, timespec const& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}

FileState file_state(std::filesystem::path const& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return { .kind = FileState::Kind::Missing };
    if (S_ISDIR(info.st_mode))
        return { .kind = FileState::Kind::Directory };
    return {
        .kind = FileState::Kind::File,
        .size = static_cast<std::uint64_t>(info.st_size),
        .modified = info.st_mtim,
        .changed = info.st_ctim,
        .inode = info.st_ino,
    };
}

bool same_state(FileState const& mark, FileState const& now)
{
    if (mark.kind == FileState::Kind::Pending || now.kind == FileState::Kind::Pending)
        return true;
    if (mark.kind != now.kind)
        return false;
    // Missing and Directory carry no further details, so equal kinds are enough.
    if (mark.kind != FileState::Kind::File)
        return true;
    return mark.size == now.size && same_time(mark.modified, now.modified) && same_time(mark.changed, now.changed)
        && mark.inode == now.inode;
}

void record_self_write(std::filesystem::path const& path, FileState state, MarkClock::time_point at)
{
    auto key = path_key(path);
    auto& all = marks();
    std::scoped_lock lock(all.mutex);
    auto now = MarkClock::now();
    // Pruning on each record keeps the map from growing with every path ever written. It runs
    // before the insert, so a mark passed in with an old time is still stored.
    std::erase_if(all.by_key, [&](auto const& entry) { return now - entry.second.at >= mark_lifetime; });
    all.by_key.insert_or_assign(std::move(key), SelfWrite { state, at });
}

void mark_own_write(std::filesystem::path const& path)
{
    // Call this after the write has finished: the state is read from disk at this moment.
    record_self_write(path, file_state(path));
}

bool is_own_write(std::filesystem::path const& path)
{
    auto key = path_key(path);
    SelfWrite mark;
    {
        auto& all = marks();
        std::scoped_lock lock(all.mutex);
        auto found = all.by_key.find(key);
        if (found == all.by_key.end())
            return false;
        mark = found->second;
    }
    // Expired marks stay in the map until the next record, so the age is tested here as well;
    // exactly 5 seconds counts as expired in both places.
    if (MarkClock::now() - mark.at >= mark_lifetime)
        return false;
    // Settled here to spare the lstat, as a pending mark matches any state.
    if (mark.state.kind == FileState::Kind::Pending)
        return true;
    // Compare outside the lock: the stat may be slow and the watcher thread must not block writers.
    return same_state(mark.state, file_state(path));
}

}
