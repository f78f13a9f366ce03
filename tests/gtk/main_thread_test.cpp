#include "platform/gtk/main_thread.hpp"

#include <atomic>
#include <glib.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs the default main context on this thread until `done` is set or about a second has passed.
void iterate_until(std::atomic<bool> const& done)
{
    for (int i = 0; i < 1000 && !done; ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        if (!done)
            g_usleep(1000);
    }
}

// A job from another thread runs on the loop's thread, also when it was queued while no loop ran:
// before the loop starts and after it ends, nobody owns the context, and a pool thread must still not
// run the job itself.
TEST(MainThread, JobsFromOtherThreadsRunOnlyInTheLoop)
{
    auto const loop_thread = std::this_thread::get_id();
    std::atomic<bool> ran = false;
    std::thread::id ran_on;
    std::thread worker([&] {
        velk::gtk::run_on_main_thread([&] {
            ran_on = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran) << "the job ran on the posting thread while no loop was running";
    iterate_until(ran);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran_on, loop_thread);
}

// Inside the loop, a job asked for on the loop's own thread runs at once, before the caller goes on:
// a shell call's answer is sent before the next message is read.
TEST(MainThread, JobsFromTheLoopRunAtOnce)
{
    std::atomic<bool> checked = false;
    bool ran_inside = false;
    g_idle_add(+[](gpointer data) -> gboolean {
        auto& ran = *static_cast<bool*>(data);
        velk::gtk::run_on_main_thread([&] { ran = true; });
        return G_SOURCE_REMOVE;
    }, &ran_inside);
    g_idle_add(+[](gpointer data) -> gboolean {
        static_cast<std::atomic<bool>*>(data)->store(true);
        return G_SOURCE_REMOVE;
    }, &checked);
    iterate_until(checked);
    EXPECT_TRUE(ran_inside);
}

}
