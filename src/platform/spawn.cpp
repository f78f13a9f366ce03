#include "platform/spawn.hpp"

#include "platform/child_process.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velk::platform {

namespace {

constexpr std::size_t max_error_output = 16 * 1024;

// A detached child runs in its own session, where no signal of this process's terminal reaches it, and
// runs on after Velk. The program is never looked up.
std::expected<Child, std::error_code> start(SpawnRequest const& request, bool watch_errors)
{
    if (!request.program.is_absolute())
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    return start_child({
        .program = request.program.string(),
        .arguments = request.arguments,
        .working_dir = request.working_dir,
        .group = ProcessGroup::OwnSession,
        .lifetime = Lifetime::Independent,
        .inherit_streams = request.streams == StandardStreams::Inherit && !watch_errors,
        .capture_stdout = false,
        .capture_stderr = watch_errors,
    });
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
    // Dropping the handle leaves the child to a background reaper.
    auto child = start(request, false);
    if (!child)
        return std::unexpected(child.error());
    return {};
}

std::expected<std::optional<QuickExit>, std::error_code> spawn_watched(SpawnRequest const& request,
    std::chrono::milliseconds grace)
{
    auto child = start(request, true);
    if (!child)
        return std::unexpected(child.error());
    int error_fd = child->take_stderr();
    ::fcntl(error_fd, F_SETFL, O_NONBLOCK);

    std::string output;
    bool pipe_open = true;
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (true) {
        if (auto ended = child->try_wait()) {
            while (pipe_open && read_available(error_fd, output)) {
                pollfd ready { error_fd, POLLIN, 0 };
                if (::poll(&ready, 1, 0) <= 0)
                    break;
            }
            drain_in_background(error_fd);
            return QuickExit { ended->success(), std::move(output) };
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Short slices: the child's exit does not wake the poll when a program it started keeps the pipe.
        auto slice = static_cast<int>(std::min<long>(left.count(), 20));
        pollfd ready { error_fd, POLLIN, 0 };
        if (pipe_open && ::poll(&ready, 1, slice) > 0)
            pipe_open = read_available(error_fd, output);
        else if (!pipe_open)
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
    drain_in_background(error_fd);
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
