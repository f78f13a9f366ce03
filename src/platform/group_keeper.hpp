#pragma once

#include <sys/types.h>

// The group keeper ends the process groups of Velk's children once Velk is gone, however it went: a crash
// or SIGKILL included. The parent-death signal reaches a group's leader only; a package manager that dies
// of it leaves the dev server it started running. The keeper is a small shell, started with the first
// group, in a session of its own, reading a list of groups on a pipe that only this process writes to.
// When the last writer is gone the pipe ends, and the keeper sends each group still listed SIGTERM, waits
// up to 1.5 s for it to go, then sends SIGKILL. A Velk that cannot start the keeper runs without it.
namespace velk::platform {

// Lists the group led by our child `group`.
void keep_group(pid_t group) noexcept;

// The leader of `group` was collected: once no process of the group is left the keeper forgets it, so
// its id, free again, never leads the keeper to another group. A group that outlives its leader stays
// listed until its last process has gone.
void forget_group(pid_t group) noexcept;

}
