#pragma once

#include "platform/child_process.hpp"

#include <array>
#include <expected>
#include <sys/types.h>
#include <system_error>

// The one place that makes a child process. Every child is made by one thread that lives as long as the
// process: the kernel sends the parent-death signal when the thread that made a child ends, not when the
// process does, so a child made by a worker thread would otherwise be ended with that thread.
namespace velk::platform {

// Everything a child needs, prepared before it exists: between its making and its exec the child only
// makes system calls.
struct LaunchPlan {
    // An absolute path; never looked up.
    char const* program { nullptr };
    // Null-terminated, the program's own name first.
    char* const* arguments { nullptr };
    // Null-terminated "NAME=value" entries: the child's whole environment.
    char* const* environment { nullptr };
    // The descriptors that become standard input, output and error; -1 stands for the null device.
    std::array<int, 3> streams { -1, -1, -1 };
    // The child keeps this process's three standard streams; `streams` is then not used.
    bool inherit_streams { false };
    ProcessGroup group { ProcessGroup::Inherit };
    Lifetime lifetime { Lifetime::EndsWithVelk };
    // The child's working folder; ours when null.
    char const* working_dir { nullptr };
};

// Makes the child and answers its process id once it runs the program, or the error that kept it from
// starting (a failed exec or change of folder included; such a child is collected before this returns).
// The child gets SIGPIPE at its default, every signal handler reset, an empty signal mask and no
// descriptor above standard error.
std::expected<pid_t, std::error_code> launch(LaunchPlan const& plan);

}
