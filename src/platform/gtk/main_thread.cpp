#include "platform/gtk/main_thread.hpp"

#include <atomic>
#include <glib.h>
#include <malloc.h>

namespace velk::gtk {

void run_on_main_thread(std::function<void()> job)
{
    if (g_main_context_is_owner(g_main_context_default())) {
        job();
        return;
    }
    // Always queued from any other thread. g_main_context_invoke() would run the job right here
    // whenever the loop is not running (before it starts, or while the process winds down after it),
    // and WebKit would then be called from a pool thread.
    auto* boxed = new std::function<void()>(std::move(job));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void release_freed_memory_soon()
{
    static std::atomic<bool> pending { false };
    if (pending.exchange(true))
        return;
    run_on_main_thread([] {
        g_idle_add_full(
            G_PRIORITY_LOW,
            [](gpointer) -> gboolean {
                pending = false;
                malloc_trim(0);
                return G_SOURCE_REMOVE;
            },
            nullptr, nullptr);
    });
}

}
