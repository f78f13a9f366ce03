// A dev script whose output never ends a line (a progress bar gone wrong, or a hostile site), read by the
// dev server's own output readers: every PAUSE_MS a child writes MIB MiB of "x" with no line feed. Prints,
// every 10 s and at the end, this process's resident memory and its peak, the CPU time it spent (the
// readers' work), and how many writes the child got through (a reader that falls behind holds the writer
// up on a full pipe).
//
//   bench_dev_output [SECONDS] [MIB] [PAUSE_MS]     defaults: 60 8 50

#include "memory_status.hpp"
#include "platform/child_process.hpp"
#include "site/dev_server.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace {

double cpu_seconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval const& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}

int main(int argc, char** argv)
{
    int const seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    int const mib = argc > 2 ? std::atoi(argv[2]) : 8;
    int const pause_ms = argc > 3 ? std::atoi(argv[3]) : 50;
    velk::test::TempFolder temp;
    auto const count = temp / "writes";
    auto const script = fmt::format("n=0; while :; do head -c {} /dev/zero | tr '\\0' x; n=$((n + 1)); echo $n > '{}'; "
                                    "sleep {}; done",
        static_cast<long>(mib) << 20, count.string(), pause_ms / 1000.0);
    auto writer = velk::platform::start_child({ .program = "/bin/sh", .arguments = { "-c", script },
        .group = velk::platform::ProcessGroup::Own, .capture_stderr = false });
    if (!writer) {
        fmt::print(stderr, "bench_dev_output: the writer did not start\n");
        return 1;
    }
    auto log = std::make_shared<velk::site::DevLog>();
    log->generation = 1;
    auto const rss_before = velk::bench::status_mib("VmRSS");
    auto const cpu_before = cpu_seconds();
    velk::site::read_dev_output(writer->take_stdout(), -1, log, 1);

    fmt::print("{} MiB without a line end every {} ms, for {} s; resident before: {} MiB\n", mib, pause_ms, seconds, rss_before);
    auto const writes = [&] {
        auto text = velk::test::read_text(count);
        return text.empty() ? std::string("0") : text.substr(0, text.find('\n'));
    };
    auto const started = std::chrono::steady_clock::now();
    for (int elapsed = 10; elapsed <= seconds + 9; elapsed += 10) {
        auto const at = std::min(elapsed, seconds);
        std::this_thread::sleep_until(started + std::chrono::seconds(at));
        fmt::print("{:>4} s: resident {:>5} MiB, peak {:>5} MiB, CPU {:>6.1f} s, writes {}\n", at,
            velk::bench::status_mib("VmRSS"), velk::bench::status_mib("VmHWM"), cpu_seconds() - cpu_before, writes());
        if (at == seconds)
            break;
    }
    writer->stop();
    return 0;
}
