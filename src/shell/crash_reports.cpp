/*
 * Keeps a capped list of crash reports in one JSON file: save_crash_report reads the stored list,
 * puts the new report in front, cuts the tail and writes the whole list back under a lock.
 */
#include "shell/crash_reports.hpp"

#include "files/app_data.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "lib/json_text.hpp"
#include "lib/try.hpp"
#include "platform/file_lock.hpp"

namespace velk::shell {

namespace {

nlohmann::json stored_reports(std::filesystem::path const& file)
{
    auto bytes = files::read_file_bytes(file);
    if (!bytes)
        return nlohmann::json::array();
    auto reports = parse_json_within(*bytes);
    return reports && reports->is_array() ? *reports : nlohmann::json::array();
}

}

std::expected<void, std::string> save_crash_report(nlohmann::json const& report)
{
    auto file = VELK_TRY(files::app_data_path("crash-reports.json"));
    // Taken before the read, so savers that share the lock cannot drop each other's reports.
    platform::StateFileLock lock(file);
    auto reports = stored_reports(file);
    reports.insert(reports.begin(), report);
    // With 50 stored, the insert makes 51, and index 50, the oldest, goes.
    if (reports.size() > max_crash_reports)
        reports.erase(reports.begin() + static_cast<std::ptrdiff_t>(max_crash_reports), reports.end());
    auto bytes = VELK_TRY(pretty_json_file_text(reports));
    auto written = files::write_state_file(file, bytes);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    return {};
}

}
