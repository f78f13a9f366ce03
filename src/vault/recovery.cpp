#include "vault/recovery.hpp"

#include "files/app_data.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "lib/json_text.hpp"
#include "lib/try.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <fmt/format.h>
#include <sys/stat.h>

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

std::string recovery_file_name(std::string_view original_path)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : original_path) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return fmt::format("{:016x}.json", hash);
}

std::expected<void, std::string> save_recovery_data(nlohmann::json const& value)
{
    auto original = value.is_object() ? value.find("originalPath") : value.end();
    if (!value.is_object() || original == value.end() || !original->is_string()
        || !has_text_beyond_space(original->get_ref<std::string const&>()))
        return std::unexpected(std::string("recovery data needs an originalPath"));
    auto folder = VELK_TRY(recovery_dir());
    auto bytes = VELK_TRY(pretty_json_file_text(value));
    auto target = folder / recovery_file_name(original->get_ref<std::string const&>());
    auto written = files::write_state_file(target, bytes);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    return {};
}

std::expected<std::vector<nlohmann::json>, std::string> list_recovery_data()
{
    auto folder = VELK_TRY(recovery_dir());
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
        if (record && is_listable(*record))
            records.push_back(std::move(*record));
    }
    std::ranges::stable_sort(records, std::greater<> {}, timestamp_of);
    return records;
}

std::expected<void, std::string> clear_recovery_data(std::string_view original_path)
{
    auto target = VELK_TRY(recovery_dir()) / recovery_file_name(original_path);
    std::error_code error;
    if (!fs::is_regular_file(target, error))
        return {};
    if (!fs::remove(target, error) && error)
        return std::unexpected(files::system_error_text(error));
    return {};
}

}
