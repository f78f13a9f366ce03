#include "vault/recovery.hpp"

#include "files/app_data.hpp"
#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "files/file_descriptor.hpp"
#include "files/process_tag.hpp"
#include "files/stale_temp_files.hpp"
#include "lib/json_text.hpp"
#include "lib/try.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

bool non_empty_text(nlohmann::json const& record, char const* key)
{
    auto member = record.find(key);
    return member != record.end() && member->is_string() && !member->get_ref<std::string const&>().empty();
}

bool is_listable(nlohmann::json const& record)
{
    if (!record.is_object() || !non_empty_text(record, "originalPath") || !non_empty_text(record, "vault"))
        return false;
    auto content = record.find("content");
    return content != record.end() && content->is_string();
}

std::string timestamp_of(nlohmann::json const& record)
{
    auto member = record.find("timestamp");
    return member != record.end() && member->is_string() ? member->get<std::string>() : std::string();
}

bool has_text_beyond_space(std::string_view text)
{
    return text.find_first_not_of(" \t\n\r\f\v") != std::string_view::npos;
}

// A record kept by another window that is still open: that window still holds the text and keeps the copy
// up to date, so it is not offered elsewhere.
bool kept_by_another_open_window(nlohmann::json const& record)
{
    auto window = record.find("window");
    if (window == record.end() || !window->is_string())
        return false;
    auto const& text = window->get_ref<std::string const&>();
    auto tag = files::parse_process_tag(text);
    return tag && text != files::own_process_tag() && files::process_running(*tag);
}

// Writes the copy whole beside its place and renames it there, without the writer's flushes to the disk:
// they would hold up the window's main loop every few seconds while the user types.
std::expected<void, std::error_code> write_copy(fs::path const& target, std::string_view bytes)
{
    auto temp = target.parent_path() / files::temp_file_name(target.filename().native(), files::next_temp_number());
    auto created = files::create_file_exclusively(temp, bytes, std::nullopt, 0600);
    if (created)
        created = files::replace_file(temp, target);
    if (!created)
        ::unlink(temp.c_str());
    return created;
}

}

std::expected<fs::path, std::string> recovery_dir()
{
    auto folder = VELK_TRY(files::app_data_dir()) / "recovery";
    // mkdir with 0700 rather than create_directories: the copies hold unsaved text, and the folder must not
    // be listable by others for even a moment.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(files::system_error_text({ errno, std::generic_category() }));
    return folder;
}

std::string recovery_file_name(std::string_view original_path, std::string_view window)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : original_path) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return window.empty() ? fmt::format("{:016x}.json", hash) : fmt::format("{:016x}.{}.json", hash, window);
}

std::expected<std::string, std::string> save_recovery_data(nlohmann::json const& value)
{
    auto original = value.is_object() ? value.find("originalPath") : value.end();
    if (!value.is_object() || original == value.end() || !original->is_string()
        || !has_text_beyond_space(original->get_ref<std::string const&>()))
        return std::unexpected(std::string("recovery data needs an originalPath"));
    auto folder = VELK_TRY(recovery_dir());
    auto record = value;
    auto const window = files::own_process_tag();
    record["window"] = window;
    auto bytes = VELK_TRY(pretty_json_file_text(record));
    auto written = write_copy(folder / recovery_file_name(original->get_ref<std::string const&>(), window), bytes);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    return window;
}

std::expected<std::vector<nlohmann::json>, std::string> list_recovery_data()
{
    auto folder = VELK_TRY(recovery_dir());
    // A copy being written when its window was killed leaves a temp file here; it is never renamed now.
    if (files::FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.get() >= 0)
        files::remove_orphan_temp_files(dir.get(), folder, nullptr);
    std::vector<nlohmann::json> records;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto const& path = it->path();
        if (path.extension() != ".json")
            continue;
        auto bytes = files::read_file_bytes(path);
        if (!bytes)
            continue;
        auto record = parse_json_within(*bytes);
        if (record && is_listable(*record) && !kept_by_another_open_window(*record))
            records.push_back(std::move(*record));
    }
    std::ranges::stable_sort(records, std::greater<> {}, timestamp_of);
    return records;
}

std::expected<void, std::string> clear_recovery_data(std::string_view original_path,
    std::optional<std::string> const& window)
{
    auto folder = VELK_TRY(recovery_dir());
    std::vector<std::string> names;
    if (!window) {
        names = { recovery_file_name(original_path, files::own_process_tag()), recovery_file_name(original_path) };
    } else if (files::parse_process_tag(*window)) {
        names = { recovery_file_name(original_path, *window) };
    }
    for (auto const& name : names) {
        auto target = folder / name;
        std::error_code error;
        if (!fs::is_regular_file(target, error))
            continue;
        if (!fs::remove(target, error) && error)
            return std::unexpected(files::system_error_text(error));
    }
    return {};
}

}
