#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

// `crash-reports.json` in the app data folder: the interface's crash reports, newest first.
namespace velk::shell {

// How many reports the file keeps.
inline constexpr std::size_t max_crash_reports = 50;

// Puts `report` (any JSON value, not looked into) at the front of the list and keeps the newest 50. A file
// that is missing, unreadable or not a JSON list counts as an empty list, so its content is replaced.
// Written pretty with a final line feed, mode 0600. Fails with the system error text of the write.
std::expected<void, std::string> save_crash_report(nlohmann::json const& report);

}
