#pragma once

#include "files/atomic_write.hpp"

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

// Writes into the open project: the file writer with the project's containment and the watcher's
// self-write marks on top.
namespace velk::vault {

// Marks every path the writer changes as the program's own write (Pending before, its state after), so the
// vault watcher stays silent about it.
files::WriteObserver const& self_write_marker();

// `files::write_file_atomically` for a file of the open project. A target whose canonical form (links
// followed, missing folders allowed) lies outside the open project fails with `WriteError::OutsideProject`;
// with no project open nothing is checked. The folder is reached from the project's root by descriptors,
// so a folder swapped for a link during the write fails the same way instead of sending it outside.
// Every path the write changes is marked as an own write.
std::expected<files::WriteOutcome, std::error_code> write_project_file(
    std::filesystem::path const& target, std::string_view bytes, mode_t new_mode = 0666);

// `files::write_file_checked` under the same containment and marks as `write_project_file`.
std::expected<files::DiskStamp, std::error_code> write_project_file_checked(
    std::filesystem::path const& target, std::string_view bytes, files::Expectation const& expected);

// `files::create_file_exclusively` under the same containment as `write_project_file`: anything at the
// name fails with `errc::file_exists`; outside the open project with `WriteError::OutsideProject`.
std::expected<void, std::error_code> create_project_file(std::filesystem::path const& target, std::string_view bytes);

}
