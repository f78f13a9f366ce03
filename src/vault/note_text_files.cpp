/*
 * Reads notes whole together with a stamp of their state, and lists a vault's notes in a fixed
 * order. Stamps taken from an open file and from a path are built by the same function, so
 * comparing the two shows a change without reading the text again.
 */
#include "vault/note_text_files.hpp"

#include "files/read_text.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::vault {

namespace {

std::int64_t nanoseconds(timespec const& time) { return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

FileStamp stamp_of(struct stat const& info)
{
    return FileStamp { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim) };
}

}

std::optional<NoteFileText> read_note_file_text(std::string const& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the
    // regular-file test below then turns it away.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    NoteFileText note;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= max_note_text_bytes;
    if (ok) {
        // Taken before the read, so a write during it leaves an outdated stamp with the text, not
        // a newer stamp on older text.
        note.stamp = stamp_of(info);
        // Read the size fstat gave and one byte more, in one allocation; only a file that grew
        // since goes on, and one byte past the cap tells that it grew too far.
        auto const size = static_cast<std::size_t>(info.st_size);
        note.text.reserve(size + 1);
        // For a size of 100 this asks for 101 bytes: getting 100 ends the read, getting 101 means
        // the file grew, and up to 1'048'476 more are read.
        ok = files::read_up_to(fd, note.text, size + 1);
        if (ok && note.text.size() > size)
            ok = files::read_up_to(fd, note.text, max_note_text_bytes + 1 - note.text.size());
        ok = ok && note.text.size() <= max_note_text_bytes;
    }
    ::close(fd);
    if (!ok || !text::is_valid_utf8(note.text))
        return std::nullopt;
    return note;
}

std::optional<FileStamp> note_file_stamp(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return stamp_of(info);
}

std::vector<NoteFile> sorted_note_files(std::filesystem::path const& root)
{
    std::vector<NoteFile> walked;
    walk_note_files(root, [&](NoteFile&& file) { walked.push_back(std::move(file)); });
    std::vector<std::string> keys;
    keys.reserve(walked.size());
    for (auto const& file : walked)
        keys.push_back(text::unicode_lower(note_names(file).rel_path));
    // Positions are sorted instead of files, so each key is made once and stays matched to its
    // file.
    std::vector<std::size_t> order(walked.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<NoteFile> sorted;
    sorted.reserve(walked.size());
    for (auto i : order)
        sorted.push_back(std::move(walked[i]));
    return sorted;
}

}
