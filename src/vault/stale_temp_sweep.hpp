#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace velk::vault {

// Removes the writer's temp files that saves killed part-way left anywhere in the vault (each as large as its
// note), keeping those of windows that are still writing. Walks every folder but the build folders the note
// walks skip (dot folders such as `.velk` included), without following links, and removes only temp names that
// carry a process tag (".{name}.{pid}-{start}.{n}.tmp") whose process is gone. Answers how many went. Fails
// only when `vault` is not the open project.
std::expected<std::size_t, std::string> remove_stale_temp_files(std::string const& vault);

}
