#pragma once

#include "text/editor_text.hpp"

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velk::vault {

// The whole text of the note `path` inside `vault`, unchanged (a byte-order mark kept). Any file
// type is read. Fails with the scope messages, "path escapes vault", the system's error text (a
// missing file), or "{name} is not UTF-8 text.".
std::expected<std::string, std::string> read_note(std::filesystem::path const& vault, std::filesystem::path const& path);

// An open entry's text with the stamp (`files::stamp_text`) of the very bytes it came from, for the
// entry's next checked write.
struct EntryText {
    std::string text;
    std::string stamp;
};
void to_json(nlohmann::json&, EntryText const&);

// The text of the note or text file `path` (in the vault, or in `project_root`) as an editor opens it:
// fails like read_note; `lossy` decodes other bytes with replacement characters instead of failing.
std::expected<EntryText, std::string> read_entry(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::optional<std::filesystem::path> const& project_root, bool lossy);

// Writes `content` to the resolved `target` for an editor: with no `expected` stamp as before, answering
// nothing; with one through the checked writer (re-creating a vanished file when `recreate`), answering the
// new stamp. "not a disk stamp" for a stamp that does not parse; "{path} already exists" when a new file
// ("new") finds its name taken; else the write-error sentence.
std::expected<std::optional<std::string>, std::string> write_stamped(std::filesystem::path const& target,
    std::string_view content, std::optional<std::string> const& expected, bool recreate);

// Saves `content` over the existing note `path` through the atomic writer: a note already holding
// these bytes is not touched. Fails like read_note for the path, with "not a markdown file" for a
// folder or another extension, or with the write-error sentence. With `expected`, as `write_stamped`.
std::expected<std::optional<std::string>, std::string> write_note(std::filesystem::path const& vault,
    std::filesystem::path const& path, std::string_view content, std::optional<std::string> const& expected = std::nullopt);

// A change to a note's text as the editor last read or wrote it (`expected`, a stamp), and the form of the
// file to write the changed text in: its line breaks and byte-order mark.
struct NoteChange {
    text::TextChange change;
    bool crlf {};
    bool bom {};
};

// Saves a long note by the change its editor made: the note's bytes are read, must still be those of
// `expected`, take the change in the editor's units and are written in the file's form through the checked
// writer, as `write_note` with that stamp would write the whole text. Fails as `write_note`, with the
// "changed on disk" sentence when the bytes differ, or with why the change does not fit them.
std::expected<std::optional<std::string>, std::string> write_note_change(std::filesystem::path const& vault,
    std::filesystem::path const& path, NoteChange const& change, std::string const& expected);

// Writes a note back whose file (and folders) vanished: missing folders are made and the note is
// written atomically, replacing whatever is there. The parent, resolved leniently, must lie inside
// the vault ("path escapes vault"). With `expected`, as `write_stamped`: only where the note was.
std::expected<std::optional<std::string>, std::string> recreate_note(std::filesystem::path const& vault,
    std::filesystem::path const& path, std::string_view content, std::optional<std::string> const& expected = std::nullopt);

// Creates a new note at exactly `path`, refusing "{path} already exists" when anything is there.
// Written directly, not atomically, and without a self-write mark, so the watcher reports it. A
// failed write leaves the partly written file.
std::expected<void, std::string> create_note_file(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::string_view content);

}
