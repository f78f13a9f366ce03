#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velk::vault {

// How long ago a note must have changed for its stamp to be trusted: a write within the same tick of the
// file system's clock (whole seconds on some, two on FAT) can leave the stamp as it was.
constexpr std::chrono::nanoseconds note_settle_time = std::chrono::seconds(3);

// The texts of every note read_notes would give, in its order, for a reader that keeps them between calls
// (the interface's site-wide replace): a note whose file is still the one sent in the answer `since` names
// comes without its text. Only the latest answer is remembered, by the stamps of the files it sent (never
// their texts); any other `since`, or none, gets every text. A note that had changed less than `settle`
// before it was sent is sent again next time.
//
// Packed so that no JSON escaping touches the texts and the answer can be sent while the notes are read:
// per note, in list order, one line of JSON
//   {"path": P, "relPath": R, "bytes": N} followed by the N bytes of its UTF-8 text, or
//   {"path": P, "relPath": R, "same": true}
// and last the line {"since": TOKEN}, the answer to name in the next call. An answer cut short has no last
// line. Fails only at the project gate, before anything is written.
std::expected<std::vector<std::uint8_t>, std::string> read_note_texts(std::filesystem::path const& vault,
    std::optional<std::string> const& since, std::chrono::nanoseconds settle = note_settle_time);

// Receives the answer's bytes in order as they are made, each piece handed over; answers false when the
// reader has gone, which ends the answer there (cut short, and not remembered).
using NoteTextsSink = std::function<bool(std::string&&)>;

// The same answer handed to `sink` piece by piece while the notes are read, each note as soon as it and
// the notes before it are in.
std::expected<void, std::string> write_note_texts(std::filesystem::path const& vault, std::optional<std::string> const& since,
    NoteTextsSink const& sink, std::chrono::nanoseconds settle = note_settle_time);

}
