// Small helpers the core benchmarks share: the median of timed runs, and running a reference tool through
// the shell on the same files.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

namespace velk::bench {

// Runs `work` once to warm the caches, then `runs` times, and answers the median in milliseconds.
inline double median_ms(int runs, std::function<void()> const& work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto const start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

// Runs a shell command and ends the benchmark when it fails; exit statuses up to `highest_ok` count as
// success (ripgrep answers 1 when it finds nothing).
inline void run_shell(std::string_view program, std::string const& command, int highest_ok = 0)
{
    auto const status = std::system(command.c_str());
    if (status == -1 || WEXITSTATUS(status) > highest_ok) {
        fmt::print(stderr, "{}: `{}` failed\n", program, command);
        std::exit(1);
    }
}

// One line of a comparison: our figure, the reference tool's, and their ratio.
inline void comparison_row(std::string_view what, double ours, std::string_view tool, double theirs)
{
    fmt::print("{:<34} {:>9.1f} ms   {:<34} {:>9.1f} ms   ratio {:.2f}x\n", what, ours, tool, theirs, ours / theirs);
}

// The text as one single-quoted shell word.
inline std::string quoted(std::string const& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}
