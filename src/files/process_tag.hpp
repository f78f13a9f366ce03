#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// A name for a process that no later process shares. A process id alone comes back once its process is gone
// (soonest after a restart of the computer), so a file left by a process killed part-way could pass for one
// a running window is still writing; the id with the process's start time cannot.
namespace velk::files {

struct ProcessTag {
    pid_t pid { 0 };
    // Clock ticks between the start of the system and the start of the process; 0 when not known.
    std::uint64_t start { 0 };
};

// This process's tag as text, "{pid}-{start}".
std::string own_process_tag();

// Reads "{pid}-{start}", or a bare "{pid}" (then `start` is 0), both in decimal digits only.
std::optional<ProcessTag> parse_process_tag(std::string_view text);

// Whether the tagged process still runs: a process with that id runs (one of another user counts) and, when
// the tag has a start time, it started then.
bool process_running(ProcessTag const& tag);

}
