#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velk::vault {

// The whole text of the note `path` inside `vault`, unchanged (a byte-order mark kept). Any file
// type is read. Fails with the scope messages, "path escapes vault", the system's error text (a
// missing file), or "{name} is not UTF-8 text.".
std::expected<std::string, std::string> read_note(std::filesystem::path const& vault, std::filesystem::path const& path);

// Saves `content` over the existing note `path` through the atomic writer: a note already holding
// these bytes is not touched. Fails like read_note for the path, with "not a markdown file" for a
// folder or another extension, or with the write-error sentence.
std::expected<void, std::string> write_note(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::string_view content);

// Writes a note back whose file (and folders) vanished: missing folders are made and the note is
// written atomically, replacing whatever is there. The parent, resolved leniently, must lie inside
// the vault ("path escapes vault").
std::expected<void, std::string> recreate_note(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::string_view content);

// Creates a new note at exactly `path`, refusing "{path} already exists" when anything is there.
// Written directly, not atomically, and without a self-write mark, so the watcher reports it. A
// failed write leaves the partly written file.
std::expected<void, std::string> create_note_file(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::string_view content);

}
