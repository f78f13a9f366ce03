#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <utility>
#include <vector>

// The one way the core runs the user's tools (git, the package manager, the login shell) as children.
// Every child starts with no descriptor but its three standard streams, SIGPIPE at its default and an
// empty signal mask; this process ignores SIGPIPE from the first child on, so a child that closes its end
// of a pipe cannot end us. Tools are looked up through the request's PATH, never relative to the working
// folder. Unless asked otherwise, a child ends with Velk, however Velk ends (see `Lifetime`).
namespace velk::platform {

// Where the child stands towards signals and terminals.
enum class ProcessGroup {
    // In this process's group: stopping it signals the child alone.
    Inherit,
    // Leader of a new process group whose id is its process id: stopping it signals every process it started.
    Own,
    // Leader of a new session and group, without a controlling terminal, so nothing it runs can prompt on
    // one; stopped like `Own`.
    OwnSession,
};

// Whether a child may outlive Velk.
enum class Lifetime {
    // The child gets SIGTERM when Velk ends in any way, a crash or SIGKILL included (PR_SET_PDEATHSIG; the
    // children are started from one thread that lives as long as the process, so a worker thread that
    // finishes ends none of them). A child leading its own group is also listed with the group keeper
    // (platform/group_keeper.hpp), which ends that whole group once Velk is gone: what the child started
    // does not get the parent-death signal.
    EndsWithVelk,
    // Runs on after Velk: a terminal, a browser helper, another Velk window.
    Independent,
};

struct ChildRequest {
    // An absolute path, or a bare name looked up in `search_path` (a name holding "/" that is not absolute
    // is refused).
    std::string program;
    // The arguments after the program's own name.
    std::vector<std::string> arguments;
    // The child's working folder; this process's own when empty.
    std::filesystem::path working_dir;
    // The PATH the program is looked up in, which the child also receives as its PATH. Without it the
    // inherited PATH serves for the lookup and passes through unchanged. Relative entries are skipped.
    std::optional<std::string> search_path;
    // Variables given to the child over the inherited environment, replacing inherited values.
    std::vector<std::pair<std::string, std::string>> set_env;
    // Inherited variables the child does not get.
    std::vector<std::string> remove_env;
    // Bytes written to the child's standard input, which is then closed; without them standard input is
    // the null device. Only `run_child` writes input.
    std::optional<std::string> input;
    ProcessGroup group { ProcessGroup::Inherit };
    Lifetime lifetime { Lifetime::EndsWithVelk };
    // The child shares this process's three standard streams as they are; `input` and the captures are then
    // not used.
    bool inherit_streams { false };
    // Each stream goes to a pipe when captured, else to the null device.
    bool capture_stdout { true };
    bool capture_stderr { true };
    // `run_child` keeps at most this many bytes of each stream and reads (and drops) the rest, so the
    // child never blocks on a full pipe.
    std::size_t output_limit { 16 * 1024 * 1024 };
    // `run_child` stops a child still running after this long (see `Child::stop`).
    std::optional<std::chrono::milliseconds> time_limit;
    // `run_child` asks this at least every 250 ms while the child runs, and stops the child (see
    // `Child::stop`) once it answers true: a cancel, or a watcher that finds the child stalled.
    std::function<bool()> should_stop;
    // `run_child` tells this the child's process id as soon as it runs and again with 0 once it is
    // collected, so a child in its own group can be stopped from elsewhere meanwhile (at quit).
    std::function<void(pid_t)> started;
};

// How a child ended. Neither field is set when asking for its state failed.
struct ExitStatus {
    // The exit status (0 to 255) of a child that exited normally.
    std::optional<int> code;
    // The signal that ended it.
    std::optional<int> signal;

    bool success() const { return code == 0; }
};

// A finished child as `run_child` collected it.
struct ChildOutput {
    ExitStatus status;
    std::string standard_output;
    std::string standard_error;
    // A stream went beyond `output_limit`; its first bytes are kept.
    bool truncated { false };
    // The time limit ran out and the child was stopped.
    bool timed_out { false };
    // `should_stop` asked for the child to be stopped.
    bool stopped { false };
};

// A running child started by `start_child`. Destroying it without waiting leaves the child running and
// reaps it in the background, so it never lingers as a zombie.
class Child {
public:
    Child() = default;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;
    ~Child();

    pid_t pid() const { return m_pid; }
    // The read end of the captured standard output or error (blocking, close-on-exec), handed over to the
    // caller, who closes it; -1 when not captured or already taken.
    int take_stdout();
    int take_stderr();
    // Without blocking: nothing while the child runs, else how it ended (remembered once collected).
    std::optional<ExitStatus> try_wait();
    // Blocks until the child has ended.
    ExitStatus wait();
    // SIGTERM to the child's group (to the child alone when it shares our group), polled every 50 ms for
    // up to 1.5 s while the group still exists, then SIGKILL to the group; finally SIGKILL to the child
    // itself and a wait for it. Every error is ignored; the child is collected when this returns.
    void stop();

private:
    friend struct ChildSpawner;

    void release();
    // Remembers how the child ended, and tells the group keeper its group is no longer Velk's to end.
    std::optional<ExitStatus> const& collected(ExitStatus status);

    pid_t m_pid { 0 };
    bool m_own_group { false };
    // Listed with the group keeper.
    bool m_kept { false };
    std::optional<ExitStatus> m_status;
    int m_stdout { -1 };
    int m_stderr { -1 };
};

// Starts a child and returns at once; the caller reads its pipes. `request.input` and `time_limit` are
// not used. Fails with the error that kept the program from starting: ENOENT for a program not found.
std::expected<Child, std::error_code> start_child(ChildRequest const& request);

// Runs a child to its end, writing its input and collecting its captured output. A child that ends while a
// program it started still holds its pipes is collected after a short wait for their end.
std::expected<ChildOutput, std::error_code> run_child(ChildRequest const& request);

// Ends the process group `group` now: SIGTERM, then up to `grace` for the group to go (polled every
// 50 ms, its leader collected when it is our child, since a zombie still counts as a member), then SIGKILL.
// Only makes system calls, so a signal handler or an exit hook may call it.
void end_group_now(pid_t group, std::chrono::milliseconds grace = std::chrono::milliseconds(1500)) noexcept;

// killpg: true unless the group is known not to exist (ESRCH), so true means it may still be there.
// Signal 0 tests for existence.
bool signal_group(pid_t group, int signal);

// The CPU time (user and system, including ended children they waited for) of every process of a process
// group, read from /proc; nothing when /proc cannot be read. An empty group gives zero.
std::optional<std::chrono::nanoseconds> group_cpu_time(pid_t group);

}
