#pragma once

#include "shell/window_frame.hpp"

#include <glib.h>

namespace velk::gtk {

struct MainWindow;

// Keeps the main window's frame: puts the saved one back before the first show (or, without one, keeps the
// default size within the screen's work area), records the frame
// 300 ms after the last move or resize (a main-loop timer: GTK is main-thread only), and on the close
// request records it and writes the file at once.
class WindowFrameKeeper {
public:
    WindowFrameKeeper(MainWindow& main, shell::WindowState& state, bool additional_window);

    // Records the window's current frame (memory only).
    void capture();
    // For the reveal: maximize first when the saved frame was maximized, then show.
    void reveal();
    // Records the frame if the window still exists, then writes the file.
    void save();

private:
    void restore(bool additional_window);

    MainWindow& m_main;
    shell::WindowState& m_state;
    guint m_timer { 0 };
};

}
