#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

// Builds ZIP archives in memory for the unpacking tests. The same entries always give the same bytes (fixed
// times, no extra fields), so an archive is a fixture that can be compared and patched by offset.
namespace velk::test {

struct ArchiveEntry {
    std::string name;
    std::string content;
    // Stored instead of Deflate-compressed.
    bool stored { false };
    // Marked as a symbolic link in the Unix attributes; `content` is then the link's target.
    bool link { false };
    // Written from a generator of this many zero bytes instead of `content`, so a huge entry costs no memory.
    std::uint64_t zeros { 0 };
};

namespace archive_detail {

inline void check(bool ok, char const* what)
{
    if (!ok)
        throw std::runtime_error(std::string("archive maker: ") + what);
}

// A libzip source that yields `size` zero bytes.
struct ZeroSource {
    std::uint64_t size;
    std::uint64_t offset { 0 };
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<ZeroSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN: self->offset = 0; return 0;
        case ZIP_SOURCE_READ: {
            auto const n = std::min<zip_uint64_t>(length, self->size - self->offset);
            std::memset(data, 0, n);
            self->offset += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = self->size;
            stat->mtime = 0;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
        case ZIP_SOURCE_FREE: delete self; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
        }
    }
};

inline std::uint32_t read32(std::string const& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

inline std::uint16_t read16(std::string const& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) | static_cast<std::uint8_t>(bytes.at(at + 1)) << 8);
}

inline void write32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}

// The archive's bytes. 1980-01-01 is the time of every entry.
inline std::string make_archive(std::vector<ArchiveEntry> const& entries)
{
    using namespace archive_detail;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    check(buffer, "buffer");
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    check(archive, "open");
    zip_source_keep(buffer);
    for (auto const& entry : entries) {
        zip_source_t* source = entry.zeros
            ? zip_source_function(archive, &ZeroSource::callback, new ZeroSource { entry.zeros })
            : zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        check(source, "source");
        auto const index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        check(index >= 0, "add");
        auto const entry_index = static_cast<zip_uint64_t>(index);
        check(zip_file_set_mtime(archive, entry_index, 315'532'800 + 12 * 3600, 0) == 0, "time");
        check(zip_set_file_compression(archive, entry_index, entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                  entry.zeros ? 1 : 0) == 0,
            "compression");
        auto const mode = (entry.link ? S_IFLNK | 0777u : S_IFREG | 0644u);
        check(zip_file_set_external_attributes(archive, entry_index, 0, ZIP_OPSYS_UNIX, mode << 16) == 0, "attributes");
    }
    check(zip_close(archive) == 0, "close");
    check(zip_source_open(buffer) == 0, "reopen");
    std::string bytes;
    char chunk[65536];
    for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

// Rewrites the unpacked size an entry records, in its central directory record and its local header alike,
// so the archive stays consistent and only the size lies. Entries are counted from 0 in archive order.
inline void set_recorded_size(std::string& archive, std::size_t entry, std::uint32_t size)
{
    using namespace archive_detail;
    auto const end = archive.rfind(std::string("PK\x05\x06", 4));
    check(end != std::string::npos, "end of central directory");
    std::size_t at = read32(archive, end + 16);
    for (std::size_t index = 0;; ++index) {
        check(read32(archive, at) == 0x02014b50, "central record");
        if (index == entry) {
            write32(archive, at + 24, size);
            write32(archive, read32(archive, at + 42) + 22, size);
            return;
        }
        at += 46 + read16(archive, at + 28) + read16(archive, at + 30) + read16(archive, at + 32);
    }
}

}
