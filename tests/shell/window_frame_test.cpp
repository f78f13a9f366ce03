/*
 * Covers the saved window frame from its text form to its use at start: parsing and writing,
 * checking it against the screens, capturing it from a live window and keeping it in a file. The
 * tests up to the capture work on plain values and need no window. The last two go through
 * WindowState and a real path, where permissions and the kind of file matter too.
 */
#include "shell/window_frame.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

using velk::shell::Area;
using velk::shell::Geometry;
using velk::shell::WindowReading;

namespace {

TEST(WindowFrame, ReadsOnlyPlausibleFrames)
{
    struct Row {
        char const* name;
        char const* text;
        std::optional<Geometry> expected;
    };
    // The array form holds x, y, width, height and maximized in that order, and all five must be
    // there. Unknown keys such as "extra" are ignored, but a missing or unsuitable one rejects the
    // whole frame instead of being filled with a default. A width of 99.5 falls just under the
    // minimum of 100.
    std::vector<Row> rows {
        { "object", R"({"x": 10, "y": 20.5, "width": 1200, "height": 800, "maximized": false})",
            Geometry { 10, 20.5, 1200, 800, false } },
        { "array", "[1, 2, 300, 400, true]", Geometry { 1, 2, 300, 400, true } },
        { "byte-order mark and blank lines", "\xEF\xBB\xBF{\"x\":0,\"y\":0,\"width\":900,\"height\":600,\"maximized\":true,\"extra\":1}\n\n\n",
            Geometry { 0, 0, 900, 600, true } },
        { "width below 100", R"({"x": 0, "y": 0, "width": 99.5, "height": 800, "maximized": false})", std::nullopt },
        { "width not a number", R"({"x": 0, "y": 0, "width": "wide", "height": 800, "maximized": false})", std::nullopt },
        { "position too far out", R"({"x": 1000000, "y": 0, "width": 900, "height": 800, "maximized": false})", std::nullopt },
        { "a key missing", R"({"x": 0, "y": 0, "width": 900, "height": 800})", std::nullopt },
        { "short array", "[1, 2, 300, 400]", std::nullopt },
        { "not JSON", "x=1", std::nullopt },
        { "blank", "  ", std::nullopt },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(velk::shell::parse_geometry(row.text), row.expected);
    }
}

TEST(WindowFrame, WritesItsKeysInOrder)
{
    // The numbers are doubles, so whole values are written with ".0".
    EXPECT_EQ(velk::shell::serialize_geometry({ 10, 20.5, 1360, 860, true }),
        "{\n  \"x\": 10.0,\n  \"y\": 20.5,\n  \"width\": 1360.0,\n  \"height\": 860.0,\n  \"maximized\": true\n}\n");
    // A negative position is valid, since a screen may lie to the left of the main one or above
    // it.
    auto round_trip = velk::shell::parse_geometry(velk::shell::serialize_geometry({ -5, 7, 800, 600, false }));
    EXPECT_EQ(round_trip, (Geometry { -5, 7, 800, 600, false }));
}

TEST(WindowFrame, RestoresPositionOnlyOnAScreenStillThere)
{
    // The screens lie side by side and cover x from 0 to 1440 and from 1440 to 3360. A frame at
    // -700 with width 800 still reaches x = 100, while one at 3500 starts beyond both.
    std::vector<Area> screens { { 0, 0, 1440, 900 }, { 1440, 0, 1920, 1080 } };
    EXPECT_TRUE(velk::shell::position_usable({ 100, 100, 800, 600, false }, screens));
    EXPECT_TRUE(velk::shell::position_usable({ 2000, 50, 800, 600, false }, screens));
    // Only the right end of the title bar is still on a screen.
    EXPECT_TRUE(velk::shell::position_usable({ -700, 10, 800, 600, false }, screens));
    // A screen that has gone away.
    EXPECT_FALSE(velk::shell::position_usable({ 3500, 100, 800, 600, false }, screens));
    // Most of this window is on the first screen, but its top edge is 40 above it, where the title
    // bar could not be grabbed.
    EXPECT_FALSE(velk::shell::position_usable({ 100, -40, 800, 600, false }, screens));
    EXPECT_FALSE(velk::shell::position_usable({ 100, 100, 800, 600, false }, {}));
}

TEST(WindowFrame, ClampsTheSizeToTheScreen)
{
    Geometry wide { 0, 0, 3000, 2000, false };
    // Width and height are limited separately: 3000 becomes 1440 and 2000 becomes 870. A size that
    // already fits is left alone, and with no known area nothing is cut.
    EXPECT_EQ(velk::shell::clamped_size(wide, Area { 0, 0, 1440, 870 }), std::make_pair(1440.0, 870.0));
    EXPECT_EQ(velk::shell::clamped_size({ 0, 0, 800, 600, false }, Area { 0, 0, 1440, 870 }), std::make_pair(800.0, 600.0));
    EXPECT_EQ(velk::shell::clamped_size(wide, std::nullopt), std::make_pair(3000.0, 2000.0));
}

TEST(WindowFrame, CapturesNormalFramesAndKeepsThemWhileMaximized)
{
    // Readings are in physical pixels and frames in logical ones, so a scale of 2 halves them:
    // 200, 100 becomes 100, 50 and 2720, 1720 becomes 1360, 860.
    WindowReading normal { true, false, false, false, 2.0, std::pair { 200.0, 100.0 }, std::pair { 2720.0, 1720.0 } };
    auto first = velk::shell::capture_frame(std::nullopt, normal);
    EXPECT_EQ(first, (Geometry { 100, 50, 1360, 860, false }));

    WindowReading maximized = normal;
    maximized.maximized = true;
    maximized.inner_size = std::pair { 3840.0, 2100.0 };
    // Only the flag changes. The maximized size of 3840 by 2100 is dropped, so that leaving the
    // maximized state later can go back to the normal frame.
    EXPECT_EQ(velk::shell::capture_frame(first, maximized), (Geometry { 100, 50, 1360, 860, true }));
    // With no earlier frame there is no normal size to keep, so nothing is captured.
    EXPECT_EQ(velk::shell::capture_frame(std::nullopt, maximized), std::nullopt);

    // The unary plus turns each lambda into a function pointer, giving the list a single element
    // type. Each change makes the reading unusable, and the earlier frame must then come back
    // untouched.
    for (auto change : { +[](WindowReading& r) { r.visible = false; }, +[](WindowReading& r) { r.minimized = true; },
             +[](WindowReading& r) { r.fullscreen = true; }, +[](WindowReading& r) { r.scale.reset(); },
             +[](WindowReading& r) { r.inner_size = std::pair { 0.0, 10.0 }; } }) {
        // A fresh copy each round, so that one change does not carry over into the next.
        WindowReading reading = normal;
        change(reading);
        EXPECT_EQ(velk::shell::capture_frame(first, reading), first);
    }
}

TEST(WindowFrame, SavesAndRestoresThroughTheFile)
{
    velk::test::TempFolder folder;
    auto path = folder / "velk-window.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // WindowState reads it.
    std::ofstream(path) << "[10, 20, 1000, 700, true]";

    velk::shell::WindowState first(path, false);
    // The saved frame is maximized, and taking the request clears it, so the window is maximized
    // at most once.
    EXPECT_TRUE(first.take_pending_maximize());
    EXPECT_FALSE(first.take_pending_maximize());
    first.record({ true, false, false, false, 1.0, std::pair { 30.0, 40.0 }, std::pair { 1100.0, 750.0 } });
    first.save();
    // The file already existed with permissions given by the process's umask, so saving has to
    // leave it at 0600 whatever it was before.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));

    velk::shell::WindowState second(path, true);
    EXPECT_EQ(second.saved(), (Geometry { 30, 40, 1100, 750, false }));
    EXPECT_FALSE(second.take_pending_maximize());
}

TEST(WindowFrame, APipeAtThePathIsNoFrameAndDoesNotHoldUpTheStart)
{
    velk::test::TempFolder folder;
    auto path = folder / "velk-window.json";
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Read on another thread so that the wait can be limited to two seconds. The future's get()
    // waits for that thread, so a stuck reader has to be let go first or the test would hang
    // instead of failing.
    auto saved = std::async(std::launch::async, [&] { return velk::shell::WindowState(path, false).saved(); });
    if (saved.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        // Opening the pipe for writing lets a reader stuck in its open go on.
        std::ofstream(path) << "";
        ADD_FAILURE() << "reading the saved frame waited on a pipe";
    }
    EXPECT_EQ(saved.get(), std::nullopt);
}

}
