#pragma once

#include <functional>

namespace velk::gtk {

// Runs `job` on the thread that runs the GTK loop: at once when called from inside the running loop,
// otherwise queued for it (a job queued while no loop runs waits; one queued after the loop has ended
// never runs). WebKit and GTK may only be touched from that thread, and command replies come from
// pool threads.
void run_on_main_thread(std::function<void()> job);

}
