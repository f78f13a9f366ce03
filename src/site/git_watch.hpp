#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <sys/types.h>

// Keeping git from running on past its purpose: a publish or pull the interface cancels, a network step
// whose remote has stopped answering, and every git still running when Velk ends.
namespace velk::site {

// How long a network step of publish or pull may go without moving a byte or using the processor before it
// counts as stalled. A large push keeps moving bytes, so it is never cut short for taking minutes.
inline constexpr std::chrono::seconds network_stall_limit { 60 };

// Taken by a publish or pull as it starts: `cancel_git_operations` cancels every ticket taken before it.
struct CancelTicket {
    std::uint64_t epoch { 0 };
};

CancelTicket take_cancel_ticket();
bool is_cancelled(CancelTicket ticket);
// Cancels the publish or pull in progress, and one still waiting for the repository.
void cancel_git_operations();

// Why a git run ended before git did.
enum class GitStop {
    None,
    // Its overall time limit ran out.
    TimeLimit,
    // It went a whole stall limit without any activity.
    Stalled,
    // Its operation was cancelled.
    Cancelled,
};

// The CPU time and the bytes read and written so far by every process of a process group, each summed.
struct GroupActivity {
    std::uint64_t cpu_ticks { 0 };
    std::uint64_t bytes { 0 };
};

// Watches one git run: records its process group among the running ones (so it ends with Velk) and says when
// it must be stopped. `poll` is asked while git runs, often enough for a cancel to feel immediate.
class GitWatch {
public:
    GitWatch(std::optional<std::chrono::milliseconds> stall_limit, std::optional<CancelTicket> cancel);
    ~GitWatch();
    GitWatch(GitWatch const&) = delete;
    GitWatch& operator=(GitWatch const&) = delete;

    // The process id of git, which leads its own group; 0 once it has been collected.
    void started(pid_t group);
    // True once git must be stopped; `reason` then says why.
    bool poll();
    GitStop reason() const { return m_reason; }

private:
    std::optional<std::chrono::milliseconds> m_stall_limit;
    std::optional<CancelTicket> m_cancel;
    pid_t m_group { 0 };
    GitStop m_reason { GitStop::None };
    std::optional<GroupActivity> m_activity;
    std::chrono::steady_clock::time_point m_last_change;
    std::chrono::steady_clock::time_point m_last_sample;
};

// What the processes of `group` have done so far; nothing when /proc cannot be read.
std::optional<GroupActivity> group_activity(pid_t group);

// Whether a group went from `before` to `after` in `elapsed` at work: it moved a byte, or it kept the processor
// busy for a tenth of the time at least. A process waiting on a silent remote still wakes up now and then for
// its timers, which costs a tick from time to time on a loaded machine: that is not work.
bool group_was_busy(GroupActivity before, GroupActivity after, std::chrono::nanoseconds elapsed);

// Ends the process group of every git still running: SIGTERM, up to a second for them to go, then SIGKILL;
// a git that starts afterwards gets SIGTERM as soon as it runs. For the process's way out, from an exit hook
// or a signal handler: it takes no lock and allocates nothing.
void stop_git_at_exit();

}
