#pragma once

#include <cstdint>
#include <gtk/gtk.h>
#include <string_view>
#include <webkit2/webkit2.h>

namespace velk::gtk {

// The one main window and the web view that fills it. Both are owned by GTK: the window holds the view,
// and destroying the window (closing it) ends the loop.
struct MainWindow {
    GtkWindow* window { nullptr };
    WebKitWebView* view { nullptr };
    bool fullscreen { false };
    // Set once the window is destroyed; GTK pointers above are dangling from then on.
    bool destroyed { false };
    // The last button press on the page, so a drag started from the title bar's mouse-down can use it.
    guint last_button { 1 };
    gint last_root_x { 0 };
    gint last_root_y { 0 };
    guint32 last_press_time { GDK_CURRENT_TIME };
    // Once the page listens for "close-requested", a close waits for it to save unsaved text; `close_saved`
    // lets the close through, and the timer closes anyway if the page never answers.
    bool close_guarded { false };
    bool close_saved { false };
    guint close_timer { 0 };
};

struct MainWindowOptions {
    WebKitWebContext* context;
    WebKitUserContentManager* content;
    bool automation { false };
};

// Builds the hidden window and its view, both painted #141414 before anything shows. The view is loaded
// by the caller. Closing the window quits the GTK loop.
MainWindow* create_main_window(MainWindowOptions const& options);

// Shows, raises and focuses the window.
void reveal_main_window(MainWindow& main);

// Closes the window the way the user would, which ends the loop; works on a window never shown too.
void close_main_window(MainWindow& main);

// Closes the window without waiting for the page again: it has saved what it could.
void close_main_window_saved(MainWindow& main);

// Paints both the window and the view's empty area; false when `color` is not a colour GDK can read.
bool set_background(MainWindow& main, std::string_view color);

}
