/*
 * Hands out one shared mutex per key from a map that is guarded by a mutex of its own.
 */
#include "files/path_locks.hpp"

#include <map>

namespace velk::files {

std::shared_ptr<std::mutex> path_lock(std::string const& key)
{
    static std::mutex map_mutex;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::scoped_lock guard(map_mutex);
    auto& entry = locks[key];
    if (!entry)
        entry = std::make_shared<std::mutex>();
    return entry;
}

}
