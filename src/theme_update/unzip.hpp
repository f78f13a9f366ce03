#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velk::theme_update {

// A release's files: site-relative path ("/" separators, the archive's top folder removed) to bytes,
// ordered by byte value.
using ReleaseFiles = std::map<std::string, std::string>;

inline constexpr std::size_t max_release_entries = 50'000;
inline constexpr std::size_t max_release_bytes = 419'430'400;

inline constexpr std::string_view unreadable_zip_error = "The download is not a zip Velk can read.";
inline constexpr std::string_view too_many_files_error = "The release holds more files than a theme would.";
inline constexpr std::string_view too_large_error = "The release is larger than a theme would be.";

// Unpacks a release archive held in memory, dropping every entry an update must never write: folder entries,
// symbolic links, names with a part that is not a plain name ("..", "C:", empty), any part ".git" whatever
// its case, never-touched folders and the theme's `user_paths`. Each kept entry is read in chunks and never
// past the size its header records (an entry that yields more is a damaged archive), and the 400 MiB limit
// counts the bytes actually read. Fails with one of the three messages above.
std::expected<ReleaseFiles, std::string> unzip(std::string_view archive, std::vector<std::string> const& user_paths);

}
