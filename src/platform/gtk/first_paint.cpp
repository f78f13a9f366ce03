/*
 * Times the first frame through a handler on the window's frame clock, which prints and then
 * disconnects itself; a window not yet realized gets that handler from its "realize" signal.
 */
#include "platform/gtk/first_paint.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace velk::gtk {

namespace {

void on_after_paint(GdkFrameClock* clock, gpointer data)
{
    std::printf("first-paint %lld\n", static_cast<long long>(g_get_real_time()));
    // A piped stdout is usually block-buffered; flushing lets the reader see the line at once.
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), data);
}

void watch_clock(GtkWidget* window)
{
    auto* clock = gdk_window_get_frame_clock(gtk_widget_get_window(window));
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
}

}

bool first_paint_wanted()
{
    char const* wanted = std::getenv("VELK_BENCH_FIRST_PAINT");
    return wanted && std::string_view(wanted) == "1";
}

void report_first_paint(GtkWidget* window)
{
    // Shared by the whole process: after the first call, later ones do nothing, whichever window
    // they pass.
    static bool reported = false;
    if (std::exchange(reported, true))
        return;
    // The frame clock exists once the window is realized; showing realizes it.
    if (gtk_widget_get_realized(window)) {
        watch_clock(window);
        return;
    }
    g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) { watch_clock(widget); }), nullptr);
}

}
