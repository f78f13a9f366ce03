#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velk::shell {

// The main window's saved frame in logical pixels: outer position, inner size, maximized.
struct Geometry {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
    bool maximized { false };

    bool operator==(Geometry const&) const = default;
};

// One screen's work area in its logical pixels.
struct Area {
    double x { 0 };
    double y { 0 };
    double width { 0 };
    double height { 0 };
};

// Reads "velk-window.json": an object with the five keys (others ignored) or an array of the five values
// in order, leading byte-order marks and surrounding white space ignored. Nothing when it does not
// parse, or when a number is not finite, is 1,000,000 or more in size, or the size is below 100.
std::optional<Geometry> parse_geometry(std::string_view text);

// The file's bytes: pretty-printed with the keys in the order x, y, width, height, maximized, and a
// final line feed.
std::string serialize_geometry(Geometry const& geometry);

// True when one of three points of the saved title bar lies on one of the screens, so putting the
// window back there leaves it reachable.
bool position_usable(Geometry const& geometry, std::span<Area const> screens);

// The saved size, no larger than the work area of the screen the window is on (when one is known).
std::pair<double, double> clamped_size(Geometry const& geometry, std::optional<Area> screen);

// What the window system says of the window when a frame is captured; a failed query is nothing.
struct WindowReading {
    std::optional<bool> visible;
    std::optional<bool> minimized;
    std::optional<bool> fullscreen;
    std::optional<bool> maximized;
    std::optional<double> scale;
    std::optional<std::pair<double, double>> outer_position; // device pixels
    std::optional<std::pair<double, double>> inner_size;     // device pixels
};

// The frame to record after reading the window: hidden, minimized or fullscreen windows (or failed
// queries) keep what was recorded; a maximized one keeps the last normal frame, marked maximized.
std::optional<Geometry> capture_frame(std::optional<Geometry> recorded, WindowReading const& reading);

// The frame of this process's main window: where it is kept, what was last recorded, and whether the
// first reveal should maximize.
class WindowState {
public:
    // Reads the saved frame from `path` (nothing when the app data folder is unknown).
    explicit WindowState(std::optional<std::filesystem::path> path, bool additional_window);

    std::optional<Geometry> saved() const { return m_saved; }
    std::optional<Geometry> recorded() const;
    void record(WindowReading const& reading);
    // True once, for the first reveal of a window whose saved frame was maximized.
    bool take_pending_maximize() { return m_pending_maximize.exchange(false); }
    // Writes the recorded frame atomically; failures are ignored (the file keeps the old frame).
    void save() const;

private:
    std::optional<std::filesystem::path> m_path;
    std::optional<Geometry> m_saved;
    mutable std::mutex m_mutex;
    std::optional<Geometry> m_recorded;
    std::atomic<bool> m_pending_maximize { false };
};

}
