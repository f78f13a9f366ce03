#pragma once

namespace velk {

// SIGTERM and SIGHUP (a kill, a logout) first give the window its way out, as if the user had closed it: the
// page writes unsaved text and pending preferences, and the window frame is saved. The handler only writes the
// signal's number into a pipe that the shell's main loop watches. The process still ends by the signal: at
// once while nothing watches the pipe yet, on a second signal, or `grace_seconds` after the first, through
// `end_now` (which must be safe to call in a signal handler and must not return).
void catch_ending_signals(void (*end_now)(int), unsigned grace_seconds);

// The read end of the pipe, for the shell to watch; from this call on the first signal waits for the shell.
// -1 when `catch_ending_signals` has not run or the pipe could not be made.
int watch_ending_signals();

// The signal whose way out is under way, or 0.
int ending_signal();

}
