/*
 * Brings the window back to its saved size and place, and keeps `WindowState` up to date while it
 * is used. The constructor restores the frame and then listens for moves, resizes and closing;
 * `capture` reads the live window into the state, and `save` also writes it out. `reveal` applies
 * a pending maximize as the window is first shown. Positions are left alone on Wayland, where only
 * the size is applied.
 */
#include "platform/gtk/gtk_window_frame.hpp"

#include "platform/gtk/gtk_window.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <vector>

namespace velk::gtk {

namespace {

// GTK 3 reports monitors and window coordinates in logical pixels already.
shell::Area work_area(GdkMonitor* monitor)
{
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    return { double(work.x), double(work.y), double(work.width), double(work.height) };
}

std::vector<shell::Area> screens(GdkDisplay* display)
{
    std::vector<shell::Area> areas;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        areas.push_back(work_area(gdk_display_get_monitor(display, i)));
    return areas;
}

// Wayland lets no client read or set its window's position; only size and maximized state survive there.
bool positions_work(GdkDisplay* display)
{
#ifdef GDK_WINDOWING_WAYLAND
    // Being built with Wayland support says nothing about the session, so the display itself is
    // asked; an X11 display in the same build still gets positions.
    if (GDK_IS_WAYLAND_DISPLAY(display))
        return false;
#endif
    (void)display;
    return true;
}

// The work area of the screen a window opens on when nothing says which: the primary one, else the first
// listed (a bare X server may name no primary screen).
std::optional<shell::Area> primary_work_area(GdkDisplay* display)
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    // With no monitor at all there is no area, and `clamped_size` is given none.
    if (!monitor)
        return std::nullopt;
    return work_area(monitor);
}

}

WindowFrameKeeper::WindowFrameKeeper(MainWindow& main, shell::WindowState& state, bool additional_window)
    : m_main(main)
    , m_state(state)
{
    restore(additional_window);
    g_signal_connect(main.window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
        auto& keeper = *static_cast<WindowFrameKeeper*>(self);
        if (keeper.m_timer)
            g_source_remove(keeper.m_timer);
        // Moving or resizing sends a stream of configure events. Each one restarts the 300 ms
        // wait, so the frame is read once, after the window has come to rest.
        keeper.m_timer = g_timeout_add(300, +[](gpointer later) -> gboolean {
            auto& waiting = *static_cast<WindowFrameKeeper*>(later);
            // Cleared first: returning G_SOURCE_REMOVE ends this source, and a later event must
            // not remove it a second time.
            waiting.m_timer = 0;
            waiting.capture();
            return G_SOURCE_REMOVE;
        }, self);
        return FALSE;
    }), this);
    // `create_main_window` connected its own delete handler earlier. While that one holds the
    // close it returns TRUE, which stops the signal, so this runs only for a close that goes
    // through.
    g_signal_connect(main.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
        auto& keeper = *static_cast<WindowFrameKeeper*>(self);
        keeper.capture();
        keeper.m_state.save();
        return FALSE;
    }), this);
}

void WindowFrameKeeper::restore(bool additional_window)
{
    auto* display = gtk_widget_get_display(GTK_WIDGET(m_main.window));
    auto saved = m_state.saved();
    if (!saved) {
        // Without a saved frame the window opens at its default size, which must fit a small screen too, or
        // the title bar's buttons end up beyond its edge.
        int width = 0, height = 0;
        gtk_window_get_default_size(m_main.window, &width, &height);
        shell::Geometry fallback { 0, 0, double(width), double(height), false };
        auto [fit_width, fit_height] = shell::clamped_size(fallback, primary_work_area(display));
        gtk_window_set_default_size(m_main.window, int(fit_width), int(fit_height));
        return;
    }
    auto areas = screens(display);
    // An additional window takes the saved size but not the place, so it is not put exactly over
    // the first one.
    if (!additional_window && positions_work(display) && shell::position_usable(*saved, areas))
        gtk_window_move(m_main.window, int(saved->x), int(saved->y));
    // Picks the screen by a point at the middle of the window's width, 12 pixels below its top: x
    // 2000, y 100 and width 800 give (2400, 112). GDK returns the nearest monitor when none
    // contains the point.
    GdkMonitor* here = positions_work(display)
        ? gdk_display_get_monitor_at_point(display, int(saved->x + saved->width / 2), int(saved->y + 12))
        : nullptr;
    auto screen = here ? std::optional(work_area(here)) : primary_work_area(display);
    auto [width, height] = shell::clamped_size(*saved, screen);
    gtk_window_resize(m_main.window, int(width), int(height));
}

void WindowFrameKeeper::capture()
{
    // The GTK pointers dangle after destruction, so the last recorded frame stands.
    if (m_main.destroyed)
        return;
    auto* widget = GTK_WIDGET(m_main.window);
    shell::WindowReading reading;
    reading.visible = gtk_widget_get_visible(widget);
    auto* gdk_window = gtk_widget_get_window(widget);
    // There is no GDK window before the widget is realized; both flags then keep their defaults.
    if (gdk_window) {
        auto state = gdk_window_get_state(gdk_window);
        reading.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        reading.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    reading.maximized = gtk_window_is_maximized(m_main.window);
    reading.scale = 1.0;
    int width = 0, height = 0;
    gtk_window_get_size(m_main.window, &width, &height);
    reading.inner_size = std::pair { double(width), double(height) };
    if (positions_work(gtk_widget_get_display(widget))) {
        int x = 0, y = 0;
        gtk_window_get_position(m_main.window, &x, &y);
        reading.outer_position = std::pair { double(x), double(y) };
    } else if (auto recorded = m_state.recorded()) {
        // Hands the known position back unchanged, so that running under Wayland does not replace
        // it with zeros.
        reading.outer_position = std::pair { recorded->x, recorded->y };
    } else {
        reading.outer_position = std::pair { 0.0, 0.0 };
    }
    m_state.record(reading);
}

void WindowFrameKeeper::reveal()
{
    // Asked for before showing, so the window appears maximized instead of jumping to it.
    if (m_state.take_pending_maximize())
        gtk_window_maximize(m_main.window);
    reveal_main_window(m_main);
    capture();
}

void WindowFrameKeeper::save()
{
    // Picks up changes still waiting on the 300 ms timer.
    capture();
    m_state.save();
}

}
