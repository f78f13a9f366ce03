#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Recovery copies of unsaved text: one file per original path and window in the `recovery` folder of the app
// data folder, outside every vault. Each window is a process, and two windows may both hold unsaved text for
// one note: each keeps its own copy. A record is an opaque JSON object; `originalPath` and the window name its
// file, the core sets `window`, and `vault`, `content` and `timestamp` are looked at when listing.
//
// A copy of a long note may hold only what changed: `content` empty, `base` the stamp of the note's bytes the
// change was made on, and `change` ({from, to, insert}, in the editor's units) the one range that differs.
// The first such copy on a base keeps those bytes beside the record ("{record name}.{hash}.base"); listing
// puts the whole text back into `content`.
namespace velk::vault {

// The recovery folder, created (mode 0700) when missing. Fails with the app data folder's sentence or the
// system error text.
std::expected<std::filesystem::path, std::string> recovery_dir();

// The record file's name: the 64-bit FNV-1a hash of the exact bytes of `original_path`, as 16 lower-case
// hex digits, then "." and the window's tag (`own_process_tag` of the process that kept it), then ".json".
// Without a window it is the name copies had before they were kept per window, "{hash}.json". Paths are
// compared exactly on Linux, so `Note.md` and `note.md` get two files.
std::string recovery_file_name(std::string_view original_path, std::string_view window = {});

// Stores `value` (sorted, pretty, final line feed; mode 0600) with `window` set to this window's tag, under
// the name of its `originalPath` and this window, replacing this window's earlier record for that path; a copy
// another window kept stays. Answers the tag. The file is written whole and renamed into place, but not flushed
// to the disk: a copy guards against a crash of Velk, and it is written every few seconds while the user types.
// A changed copy whose base is not kept yet reads the note (`vault`, `originalPath`) and fails unless it still
// holds the base's bytes; base files no copy of this record needs any more are removed.
// Fails with "recovery data needs an originalPath" when `value` is not an object whose `originalPath` is text
// with more than white space, and with the system error text when the file cannot be written (a full disk).
std::expected<std::string, std::string> save_recovery_data(nlohmann::json const& value);

// Every stored record with non-empty text `originalPath` and `vault` and a text `content`, newest first
// by `timestamp` text (missing counts as ""; equal ones keep the folder's order). A record kept by another
// window that is still open is that window's and is left out. A changed copy comes with its whole text; one
// whose base is missing or is not the text it was is passed over. Unreadable, broken and incomplete files are
// passed over and left on disk; a folder that cannot be listed gives no records.
std::expected<std::vector<nlohmann::json>, std::string> list_recovery_data();

// Deletes the record of `original_path` kept by `window`; without a window, this window's record and one
// kept before copies were kept per window, with their base files. No record (or a window that names no
// process) is not an error.
std::expected<void, std::string> clear_recovery_data(std::string_view original_path,
    std::optional<std::string> const& window = std::nullopt);

}
