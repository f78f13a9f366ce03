#pragma once

#include <expected>
#include <string>

namespace velk {

// What commands need from the desktop session. The window's shell implements it; velk-cmd and tests
// install their own or none.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Shows and focuses the main window (maximizing it first when the saved frame was maximized).
    // Called on the main thread. The error is the window system's own text.
    virtual std::expected<void, std::string> reveal_window() = 0;

    // Records the main window's frame and writes it to disk, if there is a window. Called at exit.
    virtual void save_main_window_geometry() { }
};

}
