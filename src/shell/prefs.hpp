#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

// The preferences file `velk-prefs.json` in the app data folder: the interface's durable state, which the
// core stores without interpreting any key. Written sorted at every level, pretty, with a final line feed,
// mode 0600 in the 0700 app data folder.
namespace velk::shell {

// The preferences file's path; the app data folder is created when missing.
std::expected<std::filesystem::path, std::string> prefs_path();

// The file's JSON value as it is (any value, not only objects), or an empty object when there is no file.
// Leading byte-order marks are skipped. Fails with the system error text when the file cannot be read,
// or is not UTF-8, and with the reader's description for text that is not JSON (a blank file included).
std::expected<nlohmann::json, std::string> prefs_get();

// Merges `value` into the file: when both are objects, each top-level key of `value` replaces the file's
// (a null value is kept as null); otherwise `value` replaces the whole file. A missing or blank file counts
// as an empty object; a file that is not JSON is first set aside as "velk-prefs.json.unreadable-{seconds}"
// (never over an earlier one) and counts as empty. A file that cannot be read, or is not UTF-8, fails with
// "Velk could not read its settings file ({reason})." and nothing is written.
std::expected<void, std::string> prefs_set(nlohmann::json const& value);

}
