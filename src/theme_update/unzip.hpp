#pragma once

#include "files/file_descriptor.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace velk::theme_update {

// Path (relative, "/"-separated) to the file's bytes, in byte order of the path.
using FileMap = std::map<std::string, std::string>;

// A release's files: site-relative paths ("/" separators, the archive's top folder removed), in byte order,
// each read when asked for. The bytes sit in one temporary file that no folder names, so a release of
// hundreds of megabytes costs disk rather than memory and goes away with the last copy of this record, or
// with the process however it ends. Copies share the bytes.
class ReleaseFiles {
public:
    ReleaseFiles() = default;

    // A release of files held in memory.
    static std::expected<ReleaseFiles, std::error_code> holding(FileMap const& files);

    std::vector<std::string> paths() const;
    bool contains(std::string const& path) const;
    std::size_t size() const { return m_files.size(); }
    bool empty() const { return m_files.empty(); }
    // The whole file; nothing for a path it does not hold or a failed read.
    std::optional<std::string> read(std::string const& path) const;
    // Every file read back, for comparisons in tests.
    FileMap read_all() const;
    // Leaves out every path `drop` holds for.
    void erase_if(std::function<bool(std::string const&)> const& drop);

private:
    friend class ReleaseWriter;

    struct Extent {
        std::uint64_t offset { 0 };
        std::uint64_t size { 0 };
    };

    std::shared_ptr<files::FileDescriptor const> m_store;
    std::map<std::string, Extent> m_files;
};

inline constexpr std::size_t max_release_entries = 50'000;
inline constexpr std::size_t max_release_bytes = 419'430'400;

inline constexpr std::string_view unreadable_zip_error = "The download is not a zip Velk can read.";
inline constexpr std::string_view too_many_files_error = "The release holds more files than a theme would.";
inline constexpr std::string_view too_large_error = "The release is larger than a theme would be.";

// Unpacks a release archive held in memory, dropping every entry an update must never write: folder entries,
// symbolic links, names with a part that is not a plain name ("..", "C:", empty), any part ".git" whatever
// its case, never-touched folders and the theme's `user_paths`. Each kept entry streams to the temporary
// file through a 64 KiB buffer and never past the size its header records (an entry that yields more is a
// damaged archive), and the 400 MiB limit counts the bytes actually read. Fails with one of the three
// messages above, or with a sentence naming the temporary folder when the bytes cannot be put there.
std::expected<ReleaseFiles, std::string> unzip(std::string_view archive, std::vector<std::string> const& user_paths);

}
