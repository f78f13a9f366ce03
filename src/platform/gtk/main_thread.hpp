#pragma once

#include <cstddef>
#include <functional>

namespace velk::gtk {

// Runs `job` on the thread that runs the GTK loop: at once when called from inside the running loop,
// otherwise queued for it (a job queued while no loop runs waits; one queued after the loop has ended
// never runs). WebKit and GTK may only be touched from that thread, and command replies come from
// pool threads.
void run_on_main_thread(std::function<void()> job);

// Asks the allocator, once the loop is next idle, to give the memory freed since back to the system. Called
// after a large transient piece of work (an answer of megabytes handed to the page): its freed blocks are
// spread over the arenas of the threads that built it, and without a trim they stay resident for good.
// Calls before the trim has run share it.
void release_freed_memory_soon();

// What counts as a large answer for that.
inline constexpr std::size_t large_answer_bytes = std::size_t(1) << 20;

}
