#include "vault/recovery.hpp"

#include "files/app_data.hpp"
#include "files/atomic_write.hpp"
#include "files/disk_stamp.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "files/file_descriptor.hpp"
#include "files/process_tag.hpp"
#include "files/stale_temp_files.hpp"
#include "lib/json_text.hpp"
#include "lib/try.hpp"
#include "text/editor_text.hpp"
#include "vault/note_commands.hpp"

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

constexpr std::string_view base_suffix = ".base";

// A record file's name without ".json": the start of the names of the base files its copies are made on.
std::string stem_of(std::string const& record_name)
{
    return record_name.substr(0, record_name.size() - std::string_view(".json").size());
}

// The change a copy holds instead of its whole text, when its numbers and text are of the right kinds.
std::optional<text::TextChange> change_of(nlohmann::json const& record)
{
    auto change = record.find("change");
    if (change == record.end() || !change->is_object())
        return std::nullopt;
    auto from = change->find("from");
    auto to = change->find("to");
    auto insert = change->find("insert");
    auto const offset = [](nlohmann::json const& number) { return number.is_number_integer() && number.get<std::int64_t>() >= 0; };
    if (from == change->end() || !offset(*from) || to == change->end() || !offset(*to) || insert == change->end()
        || !insert->is_string())
        return std::nullopt;
    return text::TextChange { from->get<std::size_t>(), to->get<std::size_t>(), insert->get<std::string>() };
}

std::optional<files::DiskStamp> base_stamp_of(nlohmann::json const& record)
{
    auto base = record.find("base");
    if (base == record.end() || !base->is_string())
        return std::nullopt;
    auto stamp = files::parse_stamp(base->get_ref<std::string const&>());
    if (!stamp || !stamp->exists)
        return std::nullopt;
    return stamp;
}

// Keeps the text a changed copy is made on: the note's bytes as its `base` stamp describes them, stored once
// beside the record, so the copy can be rebuilt whatever happens to the note later. Answers the base file's
// name. The note is read only when that base is not kept yet, and must then still hold those bytes.
std::expected<std::string, std::string> keep_base(fs::path const& folder, std::string const& stem, nlohmann::json const& record)
{
    auto const stamp = base_stamp_of(record);
    if (!stamp || !change_of(record) || !non_empty_text(record, "vault"))
        return std::unexpected(std::string("a changed copy needs its base, its change and its vault"));
    auto name = fmt::format("{}.{}{}", stem, std::string_view(stamp->hash).substr(0, 16), base_suffix);
    std::error_code error;
    if (fs::is_regular_file(folder / name, error))
        return name;
    auto entry = VELK_TRY(read_entry(record["vault"].get<std::string>(), record["originalPath"].get<std::string>(), std::nullopt, false));
    auto now = files::parse_stamp(entry.stamp);
    if (!now || now->size != stamp->size || now->hash != stamp->hash)
        return std::unexpected(std::string("the note changed on disk since its copy's base was read"));
    if (auto written = write_copy(folder / name, entry.text); !written)
        return std::unexpected(files::system_error_text(written.error()));
    return name;
}

// Removes the base files of the record named `stem` other than `keep`.
void remove_other_bases(fs::path const& folder, std::string const& stem, std::string const& keep = {})
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (name != keep && name.starts_with(stem + ".") && name.ends_with(base_suffix))
            fs::remove(it->path(), error);
    }
}

// A changed copy with its whole text put back from its base, or nothing when the base is gone or is not the
// text it was.
std::optional<nlohmann::json> rebuilt(fs::path const& folder, nlohmann::json record)
{
    auto const stamp = base_stamp_of(record);
    auto const change = change_of(record);
    auto file = record.find("baseFile");
    if (!stamp || !change || file == record.end() || !file->is_string())
        return std::nullopt;
    auto const& name = file->get_ref<std::string const&>();
    if (name.find('/') != std::string::npos || !name.ends_with(base_suffix) || name.starts_with("."))
        return std::nullopt;
    auto bytes = files::read_file_bytes(folder / name);
    if (!bytes || files::content_hash(*bytes) != stamp->hash)
        return std::nullopt;
    auto text = text::apply_text_change(text::editor_text(*bytes), *change);
    if (!text)
        return std::nullopt;
    record["content"] = std::move(*text);
    record.erase("change");
    record.erase("baseFile");
    return record;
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
    auto const name = recovery_file_name(original->get_ref<std::string const&>(), window);
    auto const stem = stem_of(name);
    std::string base;
    record.erase("baseFile");
    if (record.contains("change"))
        record["baseFile"] = base = VELK_TRY(keep_base(folder, stem, record));
    auto bytes = VELK_TRY(pretty_json_file_text(record));
    auto written = write_copy(folder / name, bytes);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    remove_other_bases(folder, stem, base);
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
        auto parsed = parse_json_within(*bytes);
        if (!parsed || !is_listable(*parsed) || kept_by_another_open_window(*parsed))
            continue;
        std::optional<nlohmann::json> record = std::move(*parsed);
        if (record->contains("change"))
            record = rebuilt(folder, std::move(*record));
        if (record)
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
        remove_other_bases(folder, stem_of(name));
        std::error_code error;
        if (!fs::is_regular_file(target, error))
            continue;
        if (!fs::remove(target, error) && error)
            return std::unexpected(files::system_error_text(error));
    }
    return {};
}

}
