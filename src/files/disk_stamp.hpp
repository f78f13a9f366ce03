#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velk::files {

// What a file looked like when the program last read or wrote it: the folder that held it, the file's
// identity and times, and a hash of its bytes. An editor hands it back with its next write, and the write
// is refused when the file is no longer the one it describes.
struct DiskStamp {
    // The folder's identity; 0 and 0 when the stamp names no folder (a new file anywhere).
    std::uint64_t folder_device {};
    std::uint64_t folder_inode {};
    // False: nothing was at the name.
    bool exists {};
    std::uint64_t device {};
    std::uint64_t inode {};
    std::uint64_t size {};
    std::int64_t seconds {};
    std::int64_t nanoseconds {};
    std::string hash;

    bool operator==(DiskStamp const&) const = default;
};

// Why a checked write was refused.
enum class DiskChange {
    // The file is not what the stamp describes: other bytes, another file, or something at a name that
    // was empty.
    ChangedOnDisk = 1,
    // The folder at the file's path is not the folder the file was in (a link now leads elsewhere).
    FolderReplaced = 2,
};

std::error_category const& disk_change_category();
std::error_code make_error_code(DiskChange);

// The hex BLAKE2b hash of `bytes`, as stamps and the theme update's journal keep it.
std::string content_hash(std::string_view bytes);

// The stamp as text, the form the interface carries: "1:{folder device}:{folder inode}:-" for an empty
// name, else "1:{folder device}:{folder inode}:{device}:{inode}:{size}:{seconds}:{nanoseconds}:{hash}".
std::string stamp_text(DiskStamp const& stamp);

// The stamp a `stamp_text` gave, or nothing for any other text. "new" stands for a new file: nothing at the
// name, in whatever folder the path leads to.
std::optional<DiskStamp> parse_stamp(std::string_view text);

// The whole regular file `name` inside the open folder `dir` with the stamp of exactly those bytes: the
// identity and times are read from the descriptor the bytes came from, once they are read. A link at the
// name is not followed (ELOOP); anything but a regular file fails with EINVAL. A FIFO never blocks.
struct StampedBytes {
    std::string bytes;
    DiskStamp stamp;
};
std::expected<StampedBytes, std::error_code> read_stamped(int dir, std::string const& name);

// `read_stamped` of the file at `path`, through its folder as the path names it.
std::expected<StampedBytes, std::error_code> read_stamped(std::string const& path);

}

template<>
struct std::is_error_code_enum<velk::files::DiskChange> : std::true_type { };
