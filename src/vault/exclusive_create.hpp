#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

// Creating under a free name without ever replacing what is there. A name is taken only by an operation
// that fails when the name exists (RENAME_NOREPLACE, link, mkdir), so two callers racing for the same
// name, in this process or another, end with two entries, each holding what its caller sent.
namespace velk::vault {

// The candidate name for attempt `n`: n = 0 is the plain name, 1, 2, ... the numbered ones.
using NameCandidate = std::function<std::string(std::uint64_t n)>;

// The creators reach their folder from `root`, the canonical vault, by descriptors
// (`files::open_folder_beneath`, missing folders made), so a folder swapped for a link after the caller
// checked the path cannot send the new entry outside: that fails with `errc::cross_device_link`.

// Writes `bytes` into `folder` under the first name of `name_for` that is free. The bytes go to a temp
// file beside it, synced, then moved onto the name only while nothing is there, so a reader never sees
// a partial file and a name taken in the meantime moves the search on. Both paths carry self-write
// marks. A name held by a dangling link counts as taken.
std::expected<std::filesystem::path, std::error_code> write_new_file(std::filesystem::path const& root,
    std::filesystem::path const& folder, NameCandidate const& name_for, std::string_view bytes);

// Creates the first free folder of `name_for` inside `parent`, mode 0777 less the umask.
std::expected<std::filesystem::path, std::error_code> create_new_folder(std::filesystem::path const& root,
    std::filesystem::path const& parent, NameCandidate const& name_for);

// Renames `from` to `to` only when nothing is at `to` (EEXIST otherwise); both paths carry self-write
// marks. A file system without RENAME_NOREPLACE falls back to link and unlink for files, and to a test
// before a plain rename for folders.
std::expected<void, std::error_code> move_no_replace(std::filesystem::path const& from, std::filesystem::path const& to);

}
