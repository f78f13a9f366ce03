#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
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
// Packed so that no JSON escaping touches the texts: one line of JSON
//   {"since": TOKEN, "notes": [{"path": P, "relPath": R, "bytes": N} or {"path": P, "relPath": R, "same": true}, ...]}
// then a line feed, then the texts of the notes that carry "bytes", in list order, N bytes of UTF-8 each.
// Fails only at the project gate.
std::expected<std::vector<std::uint8_t>, std::string> read_note_texts(std::filesystem::path const& vault,
    std::optional<std::string> const& since, std::chrono::nanoseconds settle = note_settle_time);

}
