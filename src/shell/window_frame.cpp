/*
 * Turns the main window's frame into text and back, and decides which window readings may replace
 * it. The text found at start is parsed and checked, and becomes both the saved frame, which then
 * stays fixed, and the recorded one. Later readings pass through capture_frame, which either keeps
 * the recorded frame or replaces it, and save writes the result. The recorded frame is shared
 * state and is only touched under the mutex once construction is over.
 */
#include "shell/window_frame.hpp"

#include "files/app_data.hpp"
#include "files/file_bytes.hpp"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace velk::shell {

namespace {

std::string_view strip(std::string_view text)
{
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.starts_with(bom))
        text.remove_prefix(bom.size());
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool plausible(Geometry const& g)
{
    // NaN compares false with every number, so the size test alone would let a NaN x or y through.
    for (double value : { g.x, g.y, g.width, g.height })
        if (!std::isfinite(value) || std::abs(value) >= 1'000'000)
            return false;
    return g.width >= 100 && g.height >= 100;
}

bool inside(Area const& area, double x, double y)
{
    // The right and bottom edges are exclusive: with an area from 0 to 1920 wide, x = 1920 already
    // belongs to the neighbouring screen.
    return area.x <= x && x < area.x + area.width && area.y <= y && y < area.y + area.height;
}

}

std::optional<Geometry> parse_geometry(std::string_view text)
{
    Geometry geometry;
    try {
        auto json = nlohmann::json::parse(strip(text));
        if (json.is_object()) {
            // A missing key or a value of the wrong type throws here, and the catch below turns
            // that into nothing.
            geometry = { json.at("x").get<double>(), json.at("y").get<double>(), json.at("width").get<double>(),
                json.at("height").get<double>(), json.at("maximized").get<bool>() };
        } else if (json.is_array() && json.size() == 5) {
            geometry = { json[0].get<double>(), json[1].get<double>(), json[2].get<double>(), json[3].get<double>(),
                json[4].get<bool>() };
        } else {
            return std::nullopt;
        }
    } catch (nlohmann::json::exception const&) {
        return std::nullopt;
    }
    if (!plausible(geometry))
        return std::nullopt;
    return geometry;
}

std::string serialize_geometry(Geometry const& g)
{
    // Built by hand in a fixed order: nlohmann's objects sort their keys.
    auto number = [](double value) { return nlohmann::json(value).dump(); };
    return "{\n  \"x\": " + number(g.x) + ",\n  \"y\": " + number(g.y) + ",\n  \"width\": " + number(g.width)
        + ",\n  \"height\": " + number(g.height) + ",\n  \"maximized\": " + (g.maximized ? "true" : "false") + "\n}\n";
}

bool position_usable(Geometry const& g, std::span<Area const> screens)
{
    // The points lie 12 below the top edge: 32 in from the left, in the middle, and 32 in from the
    // right. With x = -500 and width 800 they fall at -468, -100 and 268, so a screen starting at
    // 0 still holds the last one.
    std::array<std::pair<double, double>, 3> points { { { g.x + 32, g.y + 12 }, { g.x + g.width / 2, g.y + 12 },
        { g.x + g.width - 32, g.y + 12 } } };
    for (auto const& screen : screens)
        for (auto [x, y] : points)
            if (inside(screen, x, y))
                return true;
    return false;
}

std::pair<double, double> clamped_size(Geometry const& g, std::optional<Area> screen)
{
    if (!screen)
        return { g.width, g.height };
    return { std::min(g.width, screen->width), std::min(g.height, screen->height) };
}

std::optional<Geometry> capture_frame(std::optional<Geometry> recorded, WindowReading const& r)
{
    // An unknown answer counts like a bad one, and each optional is tested before it is read.
    if (!r.visible || !*r.visible || !r.minimized || *r.minimized || !r.fullscreen || *r.fullscreen)
        return recorded;
    if (r.maximized && *r.maximized) {
        if (recorded)
            recorded->maximized = true;
        return recorded;
    }
    if (!r.scale || *r.scale <= 0 || !r.outer_position || !r.inner_size || r.inner_size->first == 0
        || r.inner_size->second == 0)
        return recorded;
    double scale = *r.scale;
    // Device pixels become logical ones: at scale 1.5 an inner size of 1200 by 900 is recorded as
    // 800 by 600.
    return Geometry { r.outer_position->first / scale, r.outer_position->second / scale, r.inner_size->first / scale,
        r.inner_size->second / scale, false };
}

WindowState::WindowState(std::optional<std::filesystem::path> path, bool additional_window)
    : m_path(std::move(path))
{
    // Only a regular file is read: a pipe or device left at the path must not hold up the start.
    if (m_path) {
        if (auto bytes = files::read_file_bytes(*m_path))
            m_saved = parse_geometry(*bytes);
    }
    m_recorded = m_saved;
    m_pending_maximize = m_saved && m_saved->maximized && !additional_window;
}

std::optional<Geometry> WindowState::recorded() const
{
    std::scoped_lock lock(m_mutex);
    return m_recorded;
}

void WindowState::record(WindowReading const& reading)
{
    std::scoped_lock lock(m_mutex);
    m_recorded = capture_frame(m_recorded, reading);
}

void WindowState::save() const
{
    // Works on a copy, so the mutex is not held during the file write.
    auto frame = recorded();
    if (!m_path || !frame)
        return;
    (void)files::write_state_file(*m_path, serialize_geometry(*frame));
}

}
