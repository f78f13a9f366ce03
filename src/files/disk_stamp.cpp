/*
 * Reads a file together with a stamp of its identity, times and hash, and turns such stamps into
 * text and back. The path overload of read_stamped opens the folder and hands its descriptor to
 * the other overload, which takes everything from open descriptors, so a path that changes
 * meanwhile cannot mix two files. stamp_text and parse_stamp must agree on field order and count:
 * four parts for an empty name, nine for a file.
 */
#include "files/disk_stamp.hpp"

#include "files/error_text.hpp"
#include "files/file_descriptor.hpp"
#include "files/read_text.hpp"

#include <array>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <limits>
#include <sodium.h>
#include <sys/stat.h>
#include <vector>

namespace velk::files {

namespace {

class DiskChangeCategory final : public std::error_category {
public:
    char const* name() const noexcept override { return "velk-disk-change"; }
    std::string message(int value) const override
    {
        // With no default case a compiler can warn about an enumerator left out here; an int
        // outside the enum reaches the last return.
        switch (static_cast<DiskChange>(value)) {
        case DiskChange::ChangedOnDisk:
            return "changed on disk";
        case DiskChange::FolderReplaced:
            return "folder replaced";
        }
        return "unknown disk change";
    }
};

// The whole text must be the number: "12x" and "" both fail. A minus sign passes only where T is
// signed, as for the seconds.
template<typename T>
bool parse_number(std::string_view text, T& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Keeps empty parts, so "a::b" gives three and empty text gives one. The parts are views into text
// and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

}

std::error_category const& disk_change_category()
{
    // Error categories compare by address, so every code has to refer to this one object.
    static DiskChangeCategory category;
    return category;
}

std::error_code make_error_code(DiskChange change)
{
    return { static_cast<int>(change), disk_change_category() };
}

std::string content_hash(std::string_view bytes)
{
    std::array<unsigned char, crypto_generichash_BYTES> hash {};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(),
        nullptr, 0);
    // sodium_bin2hex also writes a closing NUL: a 32-byte hash needs 65 characters, and the last
    // is dropped afterwards.
    std::string hex(hash.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
    hex.pop_back();
    return hex;
}

std::string stamp_text(DiskStamp const& stamp)
{
    if (!stamp.exists)
        return fmt::format("1:{}:{}:-", stamp.folder_device, stamp.folder_inode);
    return fmt::format("1:{}:{}:{}:{}:{}:{}:{}:{}", stamp.folder_device, stamp.folder_inode, stamp.device, stamp.inode,
        stamp.size, stamp.seconds, stamp.nanoseconds, stamp.hash);
}

std::optional<DiskStamp> parse_stamp(std::string_view text)
{
    if (text == "new")
        return DiskStamp {};
    auto parts = split(text, ':');
    DiskStamp stamp;
    // The count is tested first because the tests after it index into parts.
    if (parts.size() < 4 || parts[0] != "1" || !parse_number(parts[1], stamp.folder_device)
        || !parse_number(parts[2], stamp.folder_inode))
        return std::nullopt;
    if (parts.size() == 4 && parts[3] == "-")
        return stamp;
    stamp.exists = true;
    if (parts.size() != 9 || !parse_number(parts[3], stamp.device) || !parse_number(parts[4], stamp.inode)
        || !parse_number(parts[5], stamp.size) || !parse_number(parts[6], stamp.seconds)
        || !parse_number(parts[7], stamp.nanoseconds) || parts[8].empty())
        return std::nullopt;
    stamp.hash = std::string(parts[8]);
    return stamp;
}

std::expected<StampedBytes, std::error_code> read_stamped(int dir, std::string const& name)
{
    FileDescriptor file(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (file.get() < 0)
        return std::unexpected(last_errno());
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(last_errno());
    if (!S_ISREG(info.st_mode))
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    StampedBytes read;
    // The size fstat gave and one byte more, in one allocation: a long note is not moved as it grows. Only a
    // file that grew since reads on.
    auto const size = static_cast<std::size_t>(info.st_size);
    read.bytes.reserve(size + 1);
    // The extra byte shows whether the file grew: with a size of 100, getting 100 bytes means the
    // end was reached, getting 101 means there is more to read.
    bool ok = read_up_to(file.get(), read.bytes, size + 1);
    if (ok && read.bytes.size() > size)
        ok = read_up_to(file.get(), read.bytes, std::numeric_limits<std::size_t>::max());
    if (!ok)
        return std::unexpected(last_errno());
    // The times of the bytes just read: a write that lands while reading shows in them.
    struct stat folder {};
    if (::fstat(file.get(), &info) != 0 || ::fstat(dir, &folder) != 0)
        return std::unexpected(last_errno());
    // The folder's identity comes from dir itself, so it names the folder the file was opened in
    // even if the path now leads elsewhere.
    read.stamp = DiskStamp { .folder_device = folder.st_dev, .folder_inode = folder.st_ino, .exists = true,
        .device = info.st_dev, .inode = info.st_ino, .size = static_cast<std::uint64_t>(info.st_size),
        .seconds = info.st_mtim.tv_sec, .nanoseconds = info.st_mtim.tv_nsec, .hash = content_hash(read.bytes) };
    return read;
}

std::expected<StampedBytes, std::error_code> read_stamped(std::string const& path)
{
    std::filesystem::path const target(path);
    auto const folder = target.parent_path();
    // A bare name such as "note.md" has an empty parent path, which open would refuse. Links in
    // the folder's path are followed here; only one at the file's name is refused.
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return std::unexpected(last_errno());
    return read_stamped(dir.get(), target.filename().native());
}

}
