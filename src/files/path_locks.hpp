#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace velk::files {

// One lock per file, by path key, kept for the life of the process: whole read-edit-write steps on one
// file are serialised by holding it, while steps on different files run in parallel.
std::shared_ptr<std::mutex> path_lock(std::string const& key);

}
