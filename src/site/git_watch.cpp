#include "site/git_watch.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <atomic>
#include <charconv>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace velk::site {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::uint64_t> cancel_epoch { 0 };

// The process groups of the git runs in progress. Publish, pull, remote status and the theme update's steps
// run at most a handful at once; a run that finds no free slot still runs, only quitting does not stop it.
std::array<std::atomic<pid_t>, 64> running_groups {};
// Set once Velk is on its way out: a git that starts from then on is stopped as soon as it is recorded.
std::atomic<bool> ending { false };

std::atomic<pid_t>* claim_slot(pid_t group)
{
    for (auto& slot : running_groups) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, group))
            return &slot;
    }
    return nullptr;
}

void release_slot(pid_t group)
{
    for (auto& slot : running_groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// Reads a small /proc file below `proc` into `buffer`; its length, or 0.
std::size_t read_small(int proc, char const* path, std::array<char, 1024>& buffer)
{
    int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    auto got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::uint64_t number_at(std::string_view text)
{
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// utime + stime of a /proc/<pid>/stat line whose process group is `group`.
std::optional<std::uint64_t> cpu_ticks_in_group(std::string_view stat, pid_t group)
{
    // The command name may hold spaces and parentheses: the fields start after its last ")".
    auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Counted from the state: the group is the third field, utime the twelfth and stime the thirteenth.
    std::uint64_t ticks = 0;
    for (int field = 0; field <= 12; ++field) {
        auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(start);
        auto token = rest.substr(0, rest.find(' '));
        rest.remove_prefix(token.size());
        if (field == 2 && number_at(token) != static_cast<std::uint64_t>(group))
            return std::nullopt;
        if (field >= 11)
            ticks += number_at(token);
    }
    return ticks;
}

// rchar + wchar of a /proc/<pid>/io text.
std::uint64_t bytes_moved(std::string_view io)
{
    std::uint64_t total = 0;
    for (std::string_view name : { "rchar: ", "wchar: " }) {
        auto at = io.find(name);
        if (at != std::string_view::npos)
            total += number_at(io.substr(at + name.size()));
    }
    return total;
}

}

CancelTicket take_cancel_ticket()
{
    return { cancel_epoch.load() };
}

bool is_cancelled(CancelTicket ticket)
{
    return cancel_epoch.load() != ticket.epoch;
}

void cancel_git_operations()
{
    cancel_epoch.fetch_add(1);
}

std::optional<GroupActivity> group_activity(pid_t group)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    GroupActivity total;
    std::array<char, 1024> buffer;
    while (auto* entry = ::readdir(proc)) {
        std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        auto stat_path = std::string(name) + "/stat";
        auto got = read_small(::dirfd(proc), stat_path.c_str(), buffer);
        auto ticks = cpu_ticks_in_group({ buffer.data(), got }, group);
        if (!ticks)
            continue;
        total.cpu_ticks += *ticks;
        auto io_path = std::string(name) + "/io";
        got = read_small(::dirfd(proc), io_path.c_str(), buffer);
        total.bytes += bytes_moved({ buffer.data(), got });
    }
    ::closedir(proc);
    return total;
}

GitWatch::GitWatch(std::optional<std::chrono::milliseconds> stall_limit, std::optional<CancelTicket> cancel)
    : m_stall_limit(stall_limit)
    , m_cancel(cancel)
    , m_last_change(Clock::now())
    , m_last_sample(Clock::now())
{
}

GitWatch::~GitWatch()
{
    if (m_group > 0)
        release_slot(m_group);
}

void GitWatch::started(pid_t group)
{
    if (m_group > 0)
        release_slot(m_group);
    m_group = group;
    if (group > 0) {
        claim_slot(group);
        m_last_change = Clock::now();
        // Recorded first and checked second, while the way out sets the flag first and reads the record
        // second: whichever comes last sees the other, so a git started meanwhile cannot slip through.
        if (ending.load())
            ::killpg(group, SIGTERM);
    }
}

bool GitWatch::poll()
{
    if (m_cancel && is_cancelled(*m_cancel)) {
        m_reason = GitStop::Cancelled;
        return true;
    }
    if (!m_stall_limit || m_group <= 0)
        return false;
    auto const now = Clock::now();
    auto const every = std::min<Clock::duration>(std::chrono::seconds(1), *m_stall_limit / 4);
    if (m_activity && now - m_last_sample < every)
        return false;
    auto const elapsed = now - m_last_sample;
    m_last_sample = now;
    auto activity = group_activity(m_group);
    if (!activity)
        return false;
    auto const before = m_activity;
    m_activity = activity;
    if (!before || group_was_busy(*before, *activity, elapsed)) {
        m_last_change = now;
        return false;
    }
    if (now - m_last_change < *m_stall_limit)
        return false;
    m_reason = GitStop::Stalled;
    return true;
}

bool group_was_busy(GroupActivity before, GroupActivity after, std::chrono::nanoseconds elapsed)
{
    if (after.bytes != before.bytes)
        return true;
    // Processes that ended take their ticks with them, so the sum may also fall.
    if (after.cpu_ticks <= before.cpu_ticks)
        return false;
    static long const ticks_per_second = std::max(1L, ::sysconf(_SC_CLK_TCK));
    auto const ticks = static_cast<double>(after.cpu_ticks - before.cpu_ticks);
    auto const seconds = std::chrono::duration<double>(elapsed).count();
    return ticks >= std::max(1.0, seconds * static_cast<double>(ticks_per_second) / 10.0);
}

void stop_git_at_exit()
{
    ending.store(true);
    std::array<pid_t, std::tuple_size_v<decltype(running_groups)>> groups {};
    std::size_t count = 0;
    for (auto& slot : running_groups) {
        if (pid_t group = slot.load(); group > 0) {
            groups[count++] = group;
            ::killpg(group, SIGTERM);
        }
    }
    // git removes its lock files on SIGTERM; a helper that ignores it is killed after the grace.
    for (int round = 0; round < 20 && count > 0; ++round) {
        bool alive = false;
        for (std::size_t i = 0; i < count; ++i)
            alive = alive || ::killpg(groups[i], 0) == 0;
        if (!alive)
            return;
        timespec pause { 0, 50'000'000 };
        ::nanosleep(&pause, nullptr);
    }
    for (std::size_t i = 0; i < count; ++i)
        ::killpg(groups[i], SIGKILL);
}

}
