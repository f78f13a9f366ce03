#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <unistd.h>

namespace velk::test {

// Runs `work` on its own thread and tells whether it ended within `limit`. A call still blocked then is
// assumed to wait on the FIFO at `fifo`: a writer opens and closes it, so the reader sees the end of
// the stream and the test can go on (and fail) instead of hanging.
template<typename Work>
bool ends_without_blocking_on(std::filesystem::path const& fifo, Work work,
    std::chrono::milliseconds limit = std::chrono::seconds(3))
{
    auto running = std::async(std::launch::async, std::move(work));
    if (running.wait_for(limit) == std::future_status::ready)
        return true;
    for (int attempt = 0; attempt < 100 && running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++attempt) {
        int const writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        running.wait_for(std::chrono::milliseconds(50));
    }
    return false;
}

}
