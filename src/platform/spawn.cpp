#include "platform/spawn.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace velk::platform {

namespace {

constexpr std::size_t max_error_output = 16 * 1024;

std::error_code from_errno(int number)
{
    return { number, std::generic_category() };
}

// Owns the attributes and file actions of one posix_spawn call.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawnattr_init(&m_attributes);
        ::posix_spawn_file_actions_init(&m_actions);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(SpawnSetup const&) = delete;
    SpawnSetup& operator=(SpawnSetup const&) = delete;

    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

// Fills `setup` for a detached child. `error_fd` (or -1) becomes the child's standard error.
int prepare(SpawnSetup& setup, SpawnRequest const& request, int error_fd)
{
    // This process ignores SIGPIPE, and an ignored signal stays ignored across exec: give the child the
    // default back, or the shells in a terminal would behave oddly in pipelines. Worker threads may block
    // signals, so the mask is cleared too.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty;
    sigemptyset(&empty);
    auto* attributes = &setup.m_attributes;
    if (int e = ::posix_spawnattr_setsigdefault(attributes, &defaults))
        return e;
    if (int e = ::posix_spawnattr_setsigmask(attributes, &empty))
        return e;
    if (int e = ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK))
        return e;

    auto* actions = &setup.m_actions;
    bool null_streams = request.streams == StandardStreams::Null || error_fd >= 0;
    if (null_streams) {
        if (int e = ::posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0))
            return e;
        if (int e = ::posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0))
            return e;
        int e = error_fd >= 0 ? ::posix_spawn_file_actions_adddup2(actions, error_fd, 2)
                              : ::posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0);
        if (e)
            return e;
    }
    // Descriptors opened by libraries without O_CLOEXEC must not leak into a long-lived child.
    if (int e = ::posix_spawn_file_actions_addclosefrom_np(actions, 3))
        return e;
    if (!request.working_dir.empty()) {
        if (int e = ::posix_spawn_file_actions_addchdir_np(actions, request.working_dir.c_str()))
            return e;
    }
    return 0;
}

std::expected<pid_t, std::error_code> start(SpawnRequest const& request, int error_fd)
{
    SpawnSetup setup;
    if (int e = prepare(setup, request, error_fd))
        return std::unexpected(from_errno(e));
    std::vector<std::string> argv_text { request.program.string() };
    argv_text.insert(argv_text.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argv_text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // glibc's posix_spawn reports a failed exec through its result, so a missing program fails here.
    if (int e = ::posix_spawn(&pid, request.program.c_str(), &setup.m_actions, &setup.m_attributes, argv.data(), environ))
        return std::unexpected(from_errno(e));
    return pid;
}

void reap_in_background(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}

// Reads and drops what is left in the pipe until every writer has closed it, then closes it.
void drain_in_background(int fd)
{
    ::fcntl(fd, F_SETFL, 0);
    std::thread([fd] {
        std::array<char, 4096> buffer;
        while (true) {
            auto got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
        }
        ::close(fd);
    }).detach();
}

// Appends what the pipe holds now; false at its end.
bool read_available(int fd, std::string& output)
{
    std::array<char, 4096> buffer;
    auto got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    auto room = max_error_output - std::min(max_error_output, output.size());
    output.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
    return true;
}

}

std::expected<void, std::error_code> spawn_detached(SpawnRequest const& request)
{
    auto pid = start(request, -1);
    if (!pid)
        return std::unexpected(pid.error());
    reap_in_background(*pid);
    return {};
}

std::expected<std::optional<QuickExit>, std::error_code> spawn_watched(SpawnRequest const& request,
    std::chrono::milliseconds grace)
{
    std::array<int, 2> pipe_fds {};
    if (::pipe2(pipe_fds.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return std::unexpected(from_errno(errno));
    // Only the read end is ours to poll; the child's end must block like an ordinary stderr.
    ::fcntl(pipe_fds[1], F_SETFL, 0);
    auto pid = start(request, pipe_fds[1]);
    ::close(pipe_fds[1]);
    if (!pid) {
        ::close(pipe_fds[0]);
        return std::unexpected(pid.error());
    }

    std::string output;
    bool pipe_open = true;
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (true) {
        int status = 0;
        if (::waitpid(*pid, &status, WNOHANG) == *pid) {
            while (pipe_open && read_available(pipe_fds[0], output)) {
                pollfd ready { pipe_fds[0], POLLIN, 0 };
                if (::poll(&ready, 1, 0) <= 0)
                    break;
            }
            drain_in_background(pipe_fds[0]);
            return QuickExit { WIFEXITED(status) && WEXITSTATUS(status) == 0, std::move(output) };
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Short slices: the child's exit does not wake the poll when a program it started keeps the pipe.
        auto slice = static_cast<int>(std::min<long>(left.count(), 20));
        pollfd ready { pipe_fds[0], POLLIN, 0 };
        if (pipe_open && ::poll(&ready, 1, slice) > 0)
            pipe_open = read_available(pipe_fds[0], output);
        else if (!pipe_open)
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
    drain_in_background(pipe_fds[0]);
    reap_in_background(*pid);
    return std::optional<QuickExit> {};
}

std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    while (true) {
        auto colon = search_path.find(':');
        auto entry = search_path.substr(0, colon);
        if (!entry.empty() && entry.front() == '/') {
            auto candidate = std::filesystem::path(entry) / name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        search_path.remove_prefix(colon + 1);
    }
}

}
