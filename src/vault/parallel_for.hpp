#pragma once

#include <cstddef>
#include <functional>

namespace velk::vault {

// Runs `work(i)` for every i below `count` on a few threads of its own (at most the machine's
// cores, at most 8) and returns when all are done. Small counts run on the calling thread. `work`
// must not throw and must only touch the i-th result.
void parallel_for(std::size_t count, std::function<void(std::size_t)> const& work);

}
