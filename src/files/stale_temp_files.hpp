#pragma once

#include "files/atomic_write.hpp"

#include <filesystem>
#include <string>
#include <string_view>

// The writer's temp files, ".{name}.{tag}.{n}.tmp" beside their target, where {tag} names the process that
// writes them (`own_process_tag`). A save killed part-way leaves its temp file, as large as the note; once its
// process is gone no rename will ever use it, and it can go. One another window is writing right now stays.
namespace velk::files {

// The part of a temp name that names its process: this process's tag.
std::string temp_file_tag();

// Whether `name` is a temp file of the writer whose process no longer runs. With `tagged_only`, a name of the
// older form that carries a bare process id (".{name}.{pid}.{n}.tmp") does not count: such an id may have been
// reused, and the form is common enough that a file of the user's could carry it.
bool is_stale_temp_file(std::string_view name, bool tagged_only = false);

// Removes the stale temp files of the open folder `dir` (which is `folder`), telling `observer` about each.
void remove_orphan_temp_files(int dir, std::filesystem::path const& folder, WriteObserver const* observer);

}
