#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// Recovery copies of unsaved text: one file per original path in the `recovery` folder of the app data
// folder, outside every vault. A record is an opaque JSON object; only `originalPath` names its file, and
// `vault`, `content` and `timestamp` are looked at when listing.
namespace velk::vault {

// The recovery folder, created (mode 0700) when missing. Fails with the app data folder's sentence or the
// system error text.
std::expected<std::filesystem::path, std::string> recovery_dir();

// The record file's name: the 64-bit FNV-1a hash of the exact bytes of `original_path`, as 16 lower-case
// hex digits, then ".json". Paths are compared exactly on Linux, so `Note.md` and `note.md` get two files.
std::string recovery_file_name(std::string_view original_path);

// Stores `value` (sorted, pretty, final line feed; mode 0600) under the name of its `originalPath`,
// replacing the earlier record for that path. Fails with "recovery data needs an originalPath" when
// `value` is not an object whose `originalPath` is text with more than white space.
std::expected<void, std::string> save_recovery_data(nlohmann::json const& value);

// Every stored record with non-empty text `originalPath` and `vault` and a text `content`, newest first
// by `timestamp` text (missing counts as ""; equal ones keep the folder's order). Unreadable, broken and
// incomplete files are passed over and left on disk; a folder that cannot be listed gives no records.
std::expected<std::vector<nlohmann::json>, std::string> list_recovery_data();

// Deletes the record of `original_path`, if there is one; no record is not an error.
std::expected<void, std::string> clear_recovery_data(std::string_view original_path);

}
