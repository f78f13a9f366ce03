#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// The site's own settings files: JSON objects under the vault's `.velk` folder (`.velk/config.json`,
// `.velk/types.json`). Read leniently, written carefully: a file Velk cannot fully understand is never
// overwritten.
namespace velk::vault {

// The schema version every write sets. A file with a higher one is read but never written.
inline constexpr std::uint64_t velk_json_schema_version = 1;

// The result of reading a settings file.
struct VelkJson {
    // The file's object; null when the file is missing, blank or unusable.
    nlohmann::json data;
    // One sentence for the user when the file cannot be used as it is or is read-only for Velk.
    std::optional<std::string> problem;
};

// Keys "data" and "problem", both always present (null when empty).
void to_json(nlohmann::json&, VelkJson const&);

// The settings file's canonical path: `rel_path` ("\" read as "/") must start with ".velk/", end with
// ".json" and hold no "..", else "not a .velk JSON path: {rel_path}"; `vault` must pass
// `resolve_in_project`; and the file, followed through any links that exist, must stay inside the vault,
// else "path escapes vault" (a `.velk` linked to a folder outside the site is refused).
std::expected<std::filesystem::path, std::string> velk_json_path(std::filesystem::path const& vault, std::string_view rel_path);

// Reads a settings file. Only a bad path fails; whatever is wrong with the file gives `data` null and a
// `problem` (missing and blank files give neither), except a file from a newer Velk, whose object is given
// together with its problem. A leading byte-order mark is skipped. Takes no lock.
std::expected<VelkJson, std::string> read_velk_json(std::filesystem::path const& vault, std::string_view rel_path);

// Merges `updates` (an object; a null member removes that key, any other value replaces the key's whole
// value) into the file under the file's own lock, and writes it sorted, pretty, with `schemaVersion` 1
// and a final line feed. A file that cannot be read or understood, or that a newer Velk wrote, is refused
// with the read's sentence and left untouched. A file left with nothing but its version is deleted when
// this process created it (and its folder too when that is then empty and was also created by this
// process); a file the user had keeps the version only. True when the file on disk changed.
std::expected<bool, std::string> write_velk_json(std::filesystem::path const& vault, std::string_view rel_path,
    nlohmann::json const& updates);

}
