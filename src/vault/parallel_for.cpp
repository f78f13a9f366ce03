/*
 * Threads draw indexes from one shared counter, so whoever gets quick items takes more, and the
 * caller works too.
 */
#include "vault/parallel_for.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velk::vault {

void parallel_for(std::size_t count, std::function<void(std::size_t)> const& work)
{
    // Below this many items thread start-up costs more than it saves.
    constexpr std::size_t items_per_thread = 64;
    auto const cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    // With 8 cores, 200 items give 200 / 64 = 3 threads; under 128 stay on the caller.
    auto const threads = std::min({ cores, std::size_t(8), count / items_per_thread });
    std::atomic<std::size_t> next { 0 };
    auto run = [&] {
        for (auto i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    if (threads <= 1) {
        run();
        return;
    }
    // Declared after `next` and `run`, so the joins on destruction come before those go away.
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
}

}
