/*
 * Reads and merges the vault's settings files. Both reading and writing first turn the relative
 * path into a canonical one inside the vault, then check the bytes for UTF-8 and parse them. A
 * read reports trouble with the file as a problem beside the data, while a write turns the same
 * trouble into a failure before touching the disk. Writes hold a lock per file from the read to
 * the end, and share a process-wide record of created files and folders that decides whether an
 * emptied file is deleted.
 */
#include "files/error_text.hpp"
#include "vault/velk_json.hpp"

#include "files/file_bytes.hpp"
#include "files/path_locks.hpp"
#include "lib/json_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/path_key.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/velk_json_text.hpp"
#include "vault/write_errors.hpp"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// The keys of the files and folders that writes of this process brought into existence. Only those are
// deleted again when they become empty; a file the user had keeps its version member.
struct CreatedEntries {
    // Guards `keys`. A write takes it while already holding the file's path lock, so code that
    // holds it must not wait for a path lock.
    std::mutex mutex;
    std::set<std::string> keys;
};

// The record lives as long as the process, so a file created in an earlier run is treated as the
// user's own.
CreatedEntries& created_entries()
{
    static CreatedEntries entries;
    return entries;
}

// The file's current state: its object (empty for a missing or blank file), whether it existed, or the
// sentence that refuses it.
struct CurrentFile {
    nlohmann::json object = nlohmann::json::object();
    bool exists { false };
};

// A missing file and a blank one both give an empty object; `exists` tells them apart, and
// write_velk_json needs that to decide what to create, keep or delete.
std::expected<CurrentFile, std::string> read_current(fs::path const& file, std::string_view label)
{
    auto bytes = files::read_file_bytes(file);
    if (!bytes) {
        if (bytes.error() == std::errc::no_such_file_or_directory)
            return CurrentFile {};
        return std::unexpected(velk_json_read_problem(label, { .error = bytes.error() }));
    }
    if (!text::is_valid_utf8(*bytes))
        return std::unexpected(velk_json_read_problem(label, { .not_utf8 = true }));
    auto text = parse_velk_json_text(label, *bytes);
    if (text.problem)
        return std::unexpected(*text.problem);
    return CurrentFile { text.object ? std::move(*text.object) : nlohmann::json::object(), true };
}

// Also true for an object with no members at all, as when the last setting of a missing file is
// removed.
bool only_version_left(nlohmann::json const& object)
{
    return std::ranges::all_of(object.items(), [](auto const& member) { return member.key() == "schemaVersion"; });
}

// Deletes a file this process created and, when it is then empty, the folder this process created for it.
// The caller holds the created-entries lock.
std::expected<bool, std::string> delete_created(fs::path const& file, std::string const& folder_key)
{
    // On failure the keys stay recorded, so a later write that empties the file can try the
    // deletion again.
    if (::unlink(file.c_str()) != 0)
        return std::unexpected(files::system_error_text({ errno, std::generic_category() }));
    auto& created = created_entries();
    created.keys.erase(path_key(file));
    // rmdir refuses a folder that still holds something, so other files in it are kept. That
    // failure is not an error, and the folder's key stays for a later attempt.
    if (!folder_key.empty() && created.keys.contains(folder_key) && ::rmdir(file.parent_path().c_str()) == 0)
        created.keys.erase(folder_key);
    return true;
}

}

void to_json(nlohmann::json& json, VelkJson const& value)
{
    json = { { "data", value.data }, { "problem", value.problem ? nlohmann::json(*value.problem) : nlohmann::json() } };
}

std::expected<fs::path, std::string> velk_json_path(fs::path const& vault, std::string_view rel_path)
{
    std::string rel(rel_path);
    std::ranges::replace(rel, '\\', '/');
    // Any ".." is refused, even within a name such as ".velk/a..json". The separators are replaced
    // first, so "..\" cannot pass and ".velk\config.json" is accepted.
    if (rel.find("..") != std::string::npos || !rel.starts_with(".velk/") || !rel.ends_with(".json"))
        return std::unexpected(fmt::format("not a .velk JSON path: {}", rel_path));
    auto root = VELK_TRY(resolve_in_project(vault));
    auto joined = VELK_TRY(join_relative(root, rel));
    // The folder may be a link: follow what exists and require the result inside the vault, so a `.velk`
    // pointing elsewhere is neither read nor written through.
    auto file = VELK_TRY(canonicalize_lenient(joined));
    // Both sides are compared as path keys, the same form that the locks and the created-entries
    // record use.
    if (!is_within(path_key(file), path_key(root)))
        return std::unexpected(std::string("path escapes vault"));
    return file;
}

std::expected<VelkJson, std::string> read_velk_json(fs::path const& vault, std::string_view rel_path)
{
    auto file = velk_json_path(vault, rel_path);
    if (!file)
        return std::unexpected(file.error());
    auto bytes = files::read_file_bytes(*file);
    if (!bytes) {
        if (bytes.error() == std::errc::no_such_file_or_directory)
            return VelkJson {};
        return VelkJson { nullptr, velk_json_read_problem(rel_path, { .error = bytes.error() }) };
    }
    if (!text::is_valid_utf8(*bytes))
        return VelkJson { nullptr, velk_json_read_problem(rel_path, { .not_utf8 = true }) };
    auto text = parse_velk_json_text(rel_path, *bytes);
    // Blank text has neither object nor problem, so it ends up like a missing file: null data and
    // no problem.
    if (!text.object)
        return VelkJson { nullptr, text.problem };
    VelkJson result { std::move(*text.object), std::nullopt };
    // The data stays in the result here: a file with schema 2 is still usable for reading, and the
    // problem warns that it will not be written.
    if (auto version = velk_json_schema_version_of(result.data); version > velk_json_schema_version)
        result.problem = fmt::format("{} was written by a newer version of Velk (schema {}). Velk is reading what it "
                                     "understands and will not write to the file.", rel_path, version);
    return result;
}

std::expected<bool, std::string> write_velk_json(fs::path const& vault, std::string_view rel_path,
    nlohmann::json const& updates)
{
    auto file = velk_json_path(vault, rel_path);
    if (!file)
        return std::unexpected(file.error());
    if (!updates.is_object())
        return std::unexpected(std::string("updates must be a JSON object"));
    auto const file_key = path_key(*file);
    // Taken before the read, so two writes to one file cannot both start from the same old content
    // and lose one set of updates. `file_lock` is declared before `guard` and so outlives the
    // unlocking.
    auto file_lock = files::path_lock(file_key);
    std::scoped_lock guard(*file_lock);

    auto current = read_current(*file, rel_path);
    if (!current)
        return std::unexpected(current.error());
    // Checked before the merge, so a `schemaVersion` in `updates` cannot hide the version found on
    // disk.
    if (auto version = velk_json_schema_version_of(current->object); version > velk_json_schema_version)
        return std::unexpected(fmt::format(
            "{} was written by a newer version of Velk (schema {}), so Velk will not overwrite it.", rel_path, version));
    auto& object = current->object;
    // The merge is one level deep: {"a":{"x":1}} updated with {"a":{"y":2}} gives {"a":{"y":2}}.
    // Removing a key that is not there does nothing.
    for (auto const& [key, value] : updates.items()) {
        if (value.is_null())
            object.erase(key);
        else
            object[key] = value;
    }

    auto const folder = file->parent_path();
    auto const folder_key = folder.empty() ? std::string() : path_key(folder);
    if (only_version_left(object)) {
        // Nothing to store and no file yet, so neither the file nor its folder is created.
        if (!current->exists)
            return false;
        // This lock ends with the block. A file this process did not create falls through to the
        // normal write, which takes the same non-recursive mutex again.
        std::scoped_lock created_guard(created_entries().mutex);
        if (created_entries().keys.contains(file_key))
            return delete_created(*file, folder_key);
    }

    std::error_code ignored;
    // Must be found out before the write, because after a successful one the folder exists either
    // way.
    bool folder_existed = folder.empty() || fs::is_directory(folder, ignored);
    // Set after the merge, so it wins over any `schemaVersion` the caller sent: an update of 5 is
    // still stored as 1.
    object["schemaVersion"] = velk_json_schema_version;
    auto bytes = VELK_TRY(pretty_json_file_text(object));
    auto written = write_project_file(*file, bytes);
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    {
        std::scoped_lock created_guard(created_entries().mutex);
        // Recorded only after the write succeeded, so a failed write never marks a file or folder
        // as this process's own.
        if (!current->exists)
            created_entries().keys.insert(file_key);
        if (!folder_existed)
            created_entries().keys.insert(folder_key);
    }
    return *written == files::WriteOutcome::Written;
}

}
