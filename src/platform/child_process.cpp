#include "platform/child_process.hpp"

#include "platform/child_launch.hpp"
#include "platform/group_keeper.hpp"
#include "platform/spawn.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velk::platform {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto stop_grace = 1500ms;
constexpr auto stop_poll = 50ms;
// How long a finished child's pipes may stay open (held by a program it started) before we stop reading.
constexpr auto pipe_linger = 200ms;

std::error_code from_errno(int number)
{
    return { number, std::generic_category() };
}

void ignore_sigpipe_once()
{
    static std::once_flag done;
    std::call_once(done, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both ends of a pipe, closed unless handed on.
struct Pipe {
    std::array<int, 2> fds { -1, -1 };
    ~Pipe()
    {
        close_fd(fds[0]);
        close_fd(fds[1]);
    }
    std::error_code open()
    {
        if (::pipe2(fds.data(), O_CLOEXEC) != 0)
            return from_errno(errno);
        return {};
    }
    int take(int end) { return std::exchange(fds[end], -1); }
};

std::string_view env_name(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> child_environment(ChildRequest const& request)
{
    auto replaced = [&](std::string_view name) {
        if (request.search_path && name == "PATH")
            return true;
        if (std::ranges::find(request.remove_env, name) != request.remove_env.end())
            return true;
        return std::ranges::any_of(request.set_env, [&](auto const& pair) { return pair.first == name; });
    };
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!replaced(env_name(*entry)))
            environment.emplace_back(*entry);
    }
    for (auto const& [name, value] : request.set_env)
        environment.push_back(name + "=" + value);
    if (request.search_path)
        environment.push_back("PATH=" + *request.search_path);
    return environment;
}

std::expected<std::string, std::error_code> program_path(ChildRequest const& request)
{
    auto const& program = request.program;
    if (!program.empty() && program.front() == '/')
        return program;
    if (program.empty() || program.find('/') != std::string::npos)
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    std::string search_path;
    if (request.search_path)
        search_path = *request.search_path;
    else if (char const* inherited = std::getenv("PATH"))
        search_path = inherited;
    auto found = find_program(program, search_path);
    if (!found)
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    return found->string();
}

ExitStatus status_of(int raw)
{
    if (WIFEXITED(raw))
        return { WEXITSTATUS(raw), std::nullopt };
    if (WIFSIGNALED(raw))
        return { std::nullopt, WTERMSIG(raw) };
    return {};
}

void reap_in_background(pid_t pid, bool kept)
{
    std::thread([pid, kept] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        if (kept)
            forget_group(pid);
    }).detach();
}

// The polite end of a group, then the certain one: SIGTERM, then while `signal(0)` says the group is still
// there and the grace lasts, `collect` every 50 ms (a zombie leader counts as a member), then SIGKILL.
// Only system calls, for `end_group_now`.
template <typename Signal, typename Collect>
void terminate_then_kill(Signal const& signal, Collect const& collect, std::chrono::milliseconds grace) noexcept
{
    if (!signal(SIGTERM))
        return;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    auto const deadline = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + grace;
    while (true) {
        collect();
        if (!signal(0))
            return;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) >= deadline) {
            signal(SIGKILL);
            return;
        }
        timespec pause { 0, std::chrono::nanoseconds(stop_poll).count() };
        ::nanosleep(&pause, nullptr);
    }
}

// The three pipes of a child being started: our ends are kept, the child's ends closed after the spawn.
struct StartedChild {
    Child child;
    int input { -1 };
};

std::expected<StartedChild, std::error_code> spawn_child(ChildRequest const& request, bool with_input);

long ticks_per_second()
{
    static long const ticks = ::sysconf(_SC_CLK_TCK);
    return ticks;
}

// utime, stime, cutime and cstime of a /proc/<pid>/stat line, when its process group is `group`.
std::optional<unsigned long long> group_ticks(std::string_view stat, pid_t group)
{
    // The command name may hold spaces and parentheses: the fields start after its last ")".
    auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Fields after the name, counted from 3 (state): pgrp is 5, utime 14, stime 15, cutime 16, cstime 17.
    unsigned long long sum = 0;
    int field = 2;
    while (!rest.empty() && field < 17) {
        auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        auto end = std::min(rest.find(' '), rest.size());
        auto token = rest.substr(0, end);
        rest.remove_prefix(end);
        ++field;
        if (field == 5) {
            long long pgrp = 0;
            if (std::from_chars(token.data(), token.data() + token.size(), pgrp).ec != std::errc() || pgrp != group)
                return std::nullopt;
        } else if (field >= 14) {
            long long ticks = 0;
            std::from_chars(token.data(), token.data() + token.size(), ticks);
            sum += static_cast<unsigned long long>(std::max(ticks, 0LL));
        }
    }
    if (field < 17)
        return std::nullopt;
    return sum;
}

}

// Fills in a child just spawned.
struct ChildSpawner {
    static Child made(pid_t pid, bool own_group, bool kept, int standard_output, int standard_error)
    {
        Child child;
        child.m_pid = pid;
        child.m_own_group = own_group;
        child.m_kept = kept;
        child.m_stdout = standard_output;
        child.m_stderr = standard_error;
        return child;
    }
};

Child::Child(Child&& other) noexcept
    : m_pid(std::exchange(other.m_pid, 0))
    , m_own_group(other.m_own_group)
    , m_kept(other.m_kept)
    , m_status(std::move(other.m_status))
    , m_stdout(std::exchange(other.m_stdout, -1))
    , m_stderr(std::exchange(other.m_stderr, -1))
{
}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        release();
        m_pid = std::exchange(other.m_pid, 0);
        m_own_group = other.m_own_group;
        m_kept = other.m_kept;
        m_status = std::move(other.m_status);
        m_stdout = std::exchange(other.m_stdout, -1);
        m_stderr = std::exchange(other.m_stderr, -1);
    }
    return *this;
}

Child::~Child()
{
    release();
}

void Child::release()
{
    close_fd(m_stdout);
    close_fd(m_stderr);
    if (m_pid > 0 && !m_status)
        reap_in_background(m_pid, m_kept);
    m_pid = 0;
}

int Child::take_stdout()
{
    return std::exchange(m_stdout, -1);
}

int Child::take_stderr()
{
    return std::exchange(m_stderr, -1);
}

std::optional<ExitStatus> const& Child::collected(ExitStatus status)
{
    m_status = status;
    if (m_kept)
        forget_group(m_pid);
    return m_status;
}

std::optional<ExitStatus> Child::try_wait()
{
    if (m_status || m_pid <= 0)
        return m_status.value_or(ExitStatus {});
    int raw = 0;
    pid_t result = ::waitpid(m_pid, &raw, WNOHANG);
    if (result == 0)
        return std::nullopt;
    return collected(result == m_pid ? status_of(raw) : ExitStatus {});
}

ExitStatus Child::wait()
{
    if (m_status || m_pid <= 0)
        return m_status.value_or(ExitStatus {});
    int raw = 0;
    pid_t result;
    while ((result = ::waitpid(m_pid, &raw, 0)) < 0 && errno == EINTR) { }
    return *collected(result == m_pid ? status_of(raw) : ExitStatus {});
}

void Child::stop()
{
    if (m_pid <= 0)
        return;
    try_wait();
    // A child sharing our group is signalled alone; a group leader's id is its group's id.
    auto signal = [this](int number) {
        return m_own_group ? signal_group(m_pid, number) : (!m_status && ::kill(m_pid, number) == 0);
    };
    terminate_then_kill(signal, [this] { try_wait(); }, stop_grace);
    if (!m_status)
        ::kill(m_pid, SIGKILL);
    wait();
}

void end_group_now(pid_t group, std::chrono::milliseconds grace) noexcept
{
    if (group <= 0)
        return;
    auto signal = [group](int number) { return signal_group(group, number); };
    auto collect = [group] {
        int raw = 0;
        ::waitpid(group, &raw, WNOHANG);
    };
    terminate_then_kill(signal, collect, grace);
}

namespace {

std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::expected<StartedChild, std::error_code> spawn_child(ChildRequest const& request, bool with_input)
{
    ignore_sigpipe_once();
    auto program = program_path(request);
    if (!program)
        return std::unexpected(program.error());

    Pipe input, output, error;
    bool pipes = !request.inherit_streams;
    if (with_input && pipes) {
        if (auto e = input.open())
            return std::unexpected(e);
    }
    if (request.capture_stdout && pipes) {
        if (auto e = output.open())
            return std::unexpected(e);
    }
    if (request.capture_stderr && pipes) {
        if (auto e = error.open())
            return std::unexpected(e);
    }

    std::vector<std::string> argv_text { request.program };
    argv_text.insert(argv_text.end(), request.arguments.begin(), request.arguments.end());
    auto argv = pointers_to(argv_text);
    auto environment_text = child_environment(request);
    auto environment = pointers_to(environment_text);
    auto const pid = launch({
        .program = program->c_str(),
        .arguments = argv.data(),
        .environment = environment.data(),
        .streams = { input.fds[0], output.fds[1], error.fds[1] },
        .inherit_streams = request.inherit_streams,
        .group = request.group,
        .lifetime = request.lifetime,
        .working_dir = request.working_dir.empty() ? nullptr : request.working_dir.c_str(),
    });
    if (!pid)
        return std::unexpected(pid.error());

    bool const own_group = request.group != ProcessGroup::Inherit;
    bool const kept = own_group && request.lifetime == Lifetime::EndsWithVelk;
    if (kept)
        keep_group(*pid);
    StartedChild started;
    started.child = ChildSpawner::made(*pid, own_group, kept, output.take(0), error.take(0));
    started.input = input.take(1);
    return started;
}

}

std::expected<Child, std::error_code> start_child(ChildRequest const& request)
{
    auto started = spawn_child(request, false);
    if (!started)
        return std::unexpected(started.error());
    return std::move(started->child);
}

namespace {

// Reads what a pipe holds now into `into` (up to `limit`, the rest dropped); false at its end or on an
// error.
bool read_some(int fd, std::string& into, std::size_t limit, bool& truncated)
{
    std::array<char, 8192> buffer;
    auto got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    auto room = limit - std::min(limit, into.size());
    auto kept = std::min(room, static_cast<std::size_t>(got));
    into.append(buffer.data(), kept);
    if (kept < static_cast<std::size_t>(got))
        truncated = true;
    return true;
}

int open_pidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}

std::expected<ChildOutput, std::error_code> run_child(ChildRequest const& request)
{
    auto started = spawn_child(request, request.input.has_value());
    if (!started)
        return std::unexpected(started.error());
    auto& child = started->child;
    ChildOutput result;
    if (request.started)
        request.started(child.pid());

    int input = started->input;
    std::string_view pending = request.input ? std::string_view(*request.input) : std::string_view();
    if (input >= 0) {
        ::fcntl(input, F_SETFL, O_NONBLOCK);
        if (pending.empty())
            close_fd(input);
    }
    int streams[2] = { child.take_stdout(), child.take_stderr() };
    std::string* sinks[2] = { &result.standard_output, &result.standard_error };
    // The child's end wakes the poll through a pidfd; where there is none, short slices notice it.
    int pidfd = open_pidfd(child.pid());

    std::optional<Clock::time_point> deadline;
    if (request.time_limit)
        deadline = Clock::now() + *request.time_limit;
    std::optional<Clock::time_point> linger_until;

    while (true) {
        if (!child.try_wait() && deadline && Clock::now() >= *deadline) {
            result.timed_out = true;
            close_fd(input);
            child.stop();
        }
        if (!child.try_wait() && request.should_stop && request.should_stop()) {
            result.stopped = true;
            close_fd(input);
            child.stop();
        }
        if (child.try_wait()) {
            close_fd(input);
            if (!linger_until)
                linger_until = Clock::now() + pipe_linger;
        }
        if (streams[0] < 0 && streams[1] < 0 && input < 0) {
            if (child.try_wait())
                break;
        }
        if (linger_until && Clock::now() >= *linger_until)
            break;

        std::vector<pollfd> polled;
        for (int fd : streams) {
            if (fd >= 0)
                polled.push_back({ fd, POLLIN, 0 });
        }
        if (input >= 0)
            polled.push_back({ input, POLLOUT, 0 });
        bool watch_pid = pidfd >= 0 && !child.try_wait();
        if (watch_pid)
            polled.push_back({ pidfd, POLLIN, 0 });

        auto wait = std::chrono::milliseconds(pidfd >= 0 ? (request.should_stop ? 250 : 1000) : 20);
        auto now = Clock::now();
        for (auto limit : { deadline, linger_until }) {
            if (limit)
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(*limit - now, Clock::duration::zero())));
        }
        if (polled.empty()) {
            // Nothing left to read or write while the child still runs: only its end is awaited.
            if (deadline || request.should_stop)
                std::this_thread::sleep_for(std::min<Clock::duration>(wait, 20ms));
            else
                child.wait();
            continue;
        }
        int ready = ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (auto const& entry : polled) {
            if (!entry.revents)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (entry.fd == streams[i] && !read_some(streams[i], *sinks[i], request.output_limit, result.truncated))
                    close_fd(streams[i]);
            }
            if (entry.fd == input) {
                auto written = ::write(input, pending.data(), std::min<std::size_t>(pending.size(), 65536));
                if (written > 0)
                    pending.remove_prefix(static_cast<std::size_t>(written));
                if ((written < 0 && errno != EAGAIN && errno != EINTR) || pending.empty() || (entry.revents & (POLLERR | POLLHUP)))
                    close_fd(input);
            }
        }
    }
    close_fd(input);
    close_fd(streams[0]);
    close_fd(streams[1]);
    close_fd(pidfd);
    result.status = child.wait();
    if (request.started)
        request.started(0);
    return result;
}

bool signal_group(pid_t group, int signal)
{
    if (group <= 0)
        return false;
    return ::killpg(group, signal) == 0 || errno != ESRCH;
}

std::optional<std::chrono::nanoseconds> group_cpu_time(pid_t group)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    unsigned long long ticks = 0;
    std::array<char, 1024> buffer;
    while (auto* entry = ::readdir(proc)) {
        std::string_view name = entry->d_name;
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        int fd = ::openat(::dirfd(proc), (std::string(name) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        auto got = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        // A process that ended between the listing and the read adds nothing.
        if (got <= 0)
            continue;
        if (auto own = group_ticks({ buffer.data(), static_cast<std::size_t>(got) }, group))
            ticks += *own;
    }
    ::closedir(proc);
    long per_second = ticks_per_second();
    if (per_second <= 0)
        return std::nullopt;
    return std::chrono::nanoseconds(static_cast<long long>(ticks * (1'000'000'000ULL / static_cast<unsigned long long>(per_second))));
}

}
