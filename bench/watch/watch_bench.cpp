// Times the vault watcher on a generated vault: how long `watch_vault` takes to be ready, and how long
// after an outside `touch` the "vault-changed" event arrives. The event waits for 220 ms of quiet by
// design, so the figure past that is the watcher's own cost. A `find` over the same folders is the
// reference for the walk.
//
//   watch_bench VAULT [SAMPLES]     (or `ninja bench-watch`, which makes the vault first)

#include "lib/events.hpp"
#include "lib/folder_grant_hook.hpp"
#include "vault/grants.hpp"
#include "vault/scope.hpp"
#include "vault/watch.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Shared by the event sink and the sampling loop in main. Both touch `count` and `last` only while
// holding `mutex`, so a waiter that sees a new count also sees the time that belongs to it.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable wake;
    std::size_t count { 0 };
    Clock::time_point last;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times a single call with no warm-up, so the first round of a series may include cold caches.
template<typename F>
double timed(F&& run)
{
    auto began = Clock::now();
    run();
    return ms(Clock::now() - began);
}

// Takes the values by copy, so sorting leaves the caller's order alone. The median is the element
// at index n/2: the third smallest of 5, the eleventh smallest of 20.
void summary(char const* what, std::vector<double> values)
{
    std::ranges::sort(values);
    std::printf("%-34s min %8.1f ms   median %8.1f ms   max %8.1f ms   (n=%zu)\n", what, values.front(),
        values[values.size() / 2], values.back(), values.size());
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: watch_bench VAULT [SAMPLES]\n", stderr);
        return 2;
    }
    auto vault = fs::canonical(argv[1]);
    int samples = argc > 2 ? std::atoi(argv[2]) : 20;
    // `mkdtemp` rewrites the X's in place, so `data` then names the real folder that `remove_all`
    // deletes at the end.
    std::string data = (fs::temp_directory_path() / "velk-watch-bench-XXXXXX").string();
    ::setenv("XDG_DATA_HOME", ::mkdtemp(data.data()), 1);
    velk::vault::install_folder_grants();
    velk::grant_picked_folder(vault.string());
    if (auto opened = velk::vault::open_project_root(vault); !opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }

    Arrivals arrivals;
    // The sink holds a reference to the local `arrivals`, which is why it is taken out again
    // before main returns.
    velk::set_event_sink([&](std::string_view name, std::string const&) {
        if (name != "vault-changed")
            return;
        std::scoped_lock lock(arrivals.mutex);
        ++arrivals.count;
        arrivals.last = Clock::now();
        arrivals.wake.notify_all();
    });

    std::vector<fs::path> notes;
    std::size_t folders = 0;
    for (auto const& entry : fs::recursive_directory_iterator(vault)) {
        if (entry.is_directory())
            ++folders;
        else if (entry.path().extension() == ".md" && notes.size() < 100000)
            notes.push_back(entry.path());
    }
    // The iterator does not yield the vault folder itself, hence the one added.
    std::printf("vault %s: %zu notes, %zu folders\n", vault.c_str(), notes.size(), folders + 1);

    std::vector<double> find_times, ready_times, unwatch_times, delays, delays_from_start;
    auto find = fmt::format("find '{}' -type d > /dev/null", vault.string());
    // The last round does not unwatch: the touch samples below need a running watcher. That leaves
    // five ready times but four unwatch times.
    for (int round = 0; round < 5; ++round) {
        find_times.push_back(timed([&] { (void)std::system(find.c_str()); }));
        ready_times.push_back(timed([&] {
            if (auto watched = velk::vault::watch_vault(vault.string()); !watched)
                std::fprintf(stderr, "%s\n", watched.error().c_str());
        }));
        if (round < 4)
            unwatch_times.push_back(timed([] { (void)velk::vault::unwatch_vault(); }));
    }

    for (int i = 0; i < samples; ++i) {
        // Spreads the samples over the vault: with 1000 notes and 20 samples the step is 50,
        // giving notes 0, 50, 100 up to 950.
        auto const& note = notes[(notes.size() / samples) * i % notes.size()];
        // Longer than the 220 ms quiet period, so a late event from the previous touch can land
        // before the count is read.
        std::this_thread::sleep_for(400ms);
        std::size_t before;
        {
            std::scoped_lock lock(arrivals.mutex);
            before = arrivals.count;
        }
        auto touch = fmt::format("touch '{}'", note.string());
        auto started = Clock::now();
        (void)std::system(touch.c_str());
        auto touched = Clock::now();
        std::unique_lock lock(arrivals.mutex);
        // The count is compared under the lock, so an event that comes before the wait begins
        // still ends it at once. A sample with no event in 5 s is dropped, which shows as a
        // smaller n in the summary.
        if (!arrivals.wake.wait_for(lock, 5s, [&] { return arrivals.count > before; })) {
            std::fprintf(stderr, "no event for %s\n", note.c_str());
            continue;
        }
        // The change happens somewhere inside the run of `touch`: both ends bound the delay.
        delays.push_back(ms(arrivals.last - touched));
        delays_from_start.push_back(ms(arrivals.last - started));
    }
    (void)velk::vault::unwatch_vault();
    velk::set_event_sink(nullptr);

    summary("find -type d (reference walk)", find_times);
    summary("watch_vault until ready", ready_times);
    summary("unwatch_vault", unwatch_times);
    summary("touch exited to vault-changed", delays);
    summary("touch started to vault-changed", delays_from_start);
    // A delay of 223.5 ms counts as 3.5 ms here. It is measured from the exit of `touch`, so it is
    // the lower of the two bounds.
    std::vector<double> overhead;
    for (double d : delays)
        overhead.push_back(d - 220);
    summary("  past the 220 ms quiet period", overhead);
    fs::remove_all(data);
    return 0;
}
