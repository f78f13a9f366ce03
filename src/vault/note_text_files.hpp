#pragma once

#include "vault/note_walk.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk::vault {

// What tells one state of a note file from the next: a write changes the size, the modification time or
// the change time, and a file put in its place has another inode. The change time cannot be set back by a
// program, so a file copied over with its old modification time still shows.
struct FileStamp {
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    std::uint64_t size { 0 };
    std::int64_t modified_ns { 0 };
    std::int64_t changed_ns { 0 };

    bool operator==(FileStamp const&) const = default;
};

// A note's whole text and the stamp of the file it was read from.
struct NoteFileText {
    std::string text;
    FileStamp stamp;
};

// The largest note whose text is read.
constexpr std::uint64_t max_note_text_bytes = 1'048'576;

// The note's whole text when it is a regular file (links followed) of at most 1 MiB holding valid UTF-8;
// the stamp is taken from the open file, before it is read.
std::optional<NoteFileText> read_note_file_text(std::string const& path);

// The stamp of the file at `path`, links followed; nothing when it cannot be read.
std::optional<FileStamp> note_file_stamp(std::string const& path);

// The note files of the vault root `root` in the order read_notes lists them: by relative path lower-cased
// (full Unicode), byte by byte, ties in walk order.
std::vector<NoteFile> sorted_note_files(std::filesystem::path const& root);

}
