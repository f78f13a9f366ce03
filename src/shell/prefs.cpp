/*
 * Reads and updates the preferences file as one JSON value. prefs_get returns what is stored,
 * while prefs_set takes the lock, reads the current value, merges the new one in and writes the
 * result. The two treat bad content differently: prefs_get reports it, prefs_set moves unparsable
 * text aside and starts from an empty object. A file that cannot be read stops prefs_set before
 * the write, so its content is not replaced.
 */
#include "shell/prefs.hpp"

#include "files/app_data.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "lib/json_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "platform/file_lock.hpp"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fmt/format.h>
#include <string_view>

namespace velk::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view file_name = "velk-prefs.json";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view without_byte_order_marks(std::string_view text)
{
    // A loop, because a file may start with more than one mark; each pass drops three bytes.
    while (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    return text;
}

bool is_blank(std::string_view text)
{
    // Also true for empty text, where the search finds nothing either.
    return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// The text of the file, or why it could not be read: the system error text, or the UTF-8 complaint. The
// error code says whether the file was simply missing.
struct ReadFailure {
    // Kept beside the sentence so that current_value can tell a missing file, which is normal,
    // from a real read error.
    std::error_code code;
    std::string reason;
};

std::expected<std::string, ReadFailure> read_text(fs::path const& file)
{
    auto bytes = files::read_file_bytes(file);
    if (!bytes)
        return std::unexpected(ReadFailure { bytes.error(), files::system_error_text(bytes.error()) });
    // Checked before parsing, so both readers report this as a read failure and prefs_set does not
    // set the file aside.
    if (!text::is_valid_utf8(*bytes))
        return std::unexpected(ReadFailure { std::make_error_code(std::errc::illegal_byte_sequence), "the file is not UTF-8 text" });
    return std::move(*bytes);
}

// Moves an unparsable file aside so the write that follows loses nothing. RENAME_NOREPLACE keeps a file set
// aside earlier in the same second; a numbered name is tried then.
std::expected<void, std::error_code> set_aside(fs::path const& file)
{
    // std::time gives -1 on failure; the floor keeps a minus sign out of the name.
    auto seconds = std::max<std::time_t>(0, std::time(nullptr));
    auto name = file.has_filename() ? file.filename().string() : std::string("file");
    // At second 1700000000 the first name is velk-prefs.json.unreadable-1700000000, the next one
    // ends in -1, and the last of the hundred in -99.
    auto base = fmt::format("{}.unreadable-{}", name, seconds);
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto target = file.parent_path() / (attempt == 0 ? base : fmt::format("{}-{}", base, attempt));
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno == EINVAL && ::rename(file.c_str(), target.c_str()) == 0)
            return {};
        if (errno != EEXIST)
            return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

// The file's current value for a merge; an unparsable file is set aside and counts as empty.
std::expected<nlohmann::json, std::string> current_value(fs::path const& file)
{
    auto text = read_text(file);
    if (!text) {
        // A first save finds no file; that is an empty start, not an error.
        if (text.error().code == std::errc::no_such_file_or_directory)
            return nlohmann::json::object();
        return std::unexpected(fmt::format("Velk could not read its settings file ({}).", text.error().reason));
    }
    auto body = without_byte_order_marks(*text);
    if (is_blank(body))
        return nlohmann::json::object();
    if (auto parsed = parse_json_within(body))
        return *parsed;
    // If the move fails, the error ends prefs_set before its write, which would otherwise replace
    // the only copy.
    if (auto moved = set_aside(file); !moved)
        return std::unexpected(files::system_error_text(moved.error()));
    return nlohmann::json::object();
}

}

std::expected<fs::path, std::string> prefs_path()
{
    return files::app_data_path(file_name);
}

std::expected<nlohmann::json, std::string> prefs_get()
{
    auto file = VELK_TRY(prefs_path());
    std::error_code error;
    // A folder at this path, or a failed lookup, also gives the empty object.
    if (!fs::is_regular_file(file, error))
        return nlohmann::json::object();
    auto text = read_text(file);
    if (!text)
        return std::unexpected(text.error().reason);
    return parse_json_within(without_byte_order_marks(*text));
}

std::expected<void, std::string> prefs_set(nlohmann::json const& value)
{
    auto file = VELK_TRY(prefs_path());
    // Taken before the read and in scope until after the write: two savers sharing the lock cannot
    // both merge into the same old value.
    platform::StateFileLock lock(file);
    auto merged = VELK_TRY(current_value(file));
    // Only the top level is merged. A file with {"a":{"x":1},"b":2} and a value of {"a":{"y":3}}
    // become {"a":{"y":3},"b":2}: x is gone, b stays.
    if (merged.is_object() && value.is_object()) {
        for (auto const& [key, member] : value.items())
            merged[key] = member;
    } else {
        merged = value;
    }
    auto bytes = VELK_TRY(pretty_json_file_text(merged));
    auto written = files::write_state_file(file, bytes);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    return {};
}

}
