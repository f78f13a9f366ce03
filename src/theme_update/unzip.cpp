#include "theme_update/unzip.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/release_paths.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace velk::theme_update {

namespace {

// The folder the release's store goes in: $TMPDIR, else /tmp.
std::filesystem::path temporary_folder()
{
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

}

// Fills a release's store: one temporary file without a name, the files' bytes appended one after another.
class ReleaseWriter {
public:
    std::error_code open()
    {
        auto pattern = (temporary_folder() / "velk-release-XXXXXX").string();
        int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return files::last_errno();
        // Nameless from here on: the bytes go when the last descriptor does, however the process ends.
        ::unlink(pattern.c_str());
        m_store = std::make_shared<files::FileDescriptor>(fd);
        return {};
    }

    std::error_code append(std::string_view bytes)
    {
        if (auto failure = files::write_all(m_store->get(), bytes))
            return failure;
        m_end += bytes.size();
        return {};
    }

    std::uint64_t end() const { return m_end; }

    // The file at `path` is the `size` bytes from `offset`; a later file at the same path replaces it.
    void add(std::string path, std::uint64_t offset, std::uint64_t size)
    {
        m_files.insert_or_assign(std::move(path), ReleaseFiles::Extent { offset, size });
    }

    ReleaseFiles finish() &&
    {
        ReleaseFiles release;
        release.m_store = std::move(m_store);
        release.m_files = std::move(m_files);
        return release;
    }

private:
    std::shared_ptr<files::FileDescriptor> m_store;
    std::uint64_t m_end { 0 };
    std::map<std::string, ReleaseFiles::Extent> m_files;
};

std::expected<ReleaseFiles, std::error_code> ReleaseFiles::holding(FileMap const& files)
{
    ReleaseWriter store;
    if (auto failure = store.open())
        return std::unexpected(failure);
    for (auto const& [path, bytes] : files) {
        auto const offset = store.end();
        if (auto failure = store.append(bytes))
            return std::unexpected(failure);
        store.add(path, offset, bytes.size());
    }
    return std::move(store).finish();
}

std::vector<std::string> ReleaseFiles::paths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_files.size());
    for (auto const& entry : m_files)
        paths.push_back(entry.first);
    return paths;
}

bool ReleaseFiles::contains(std::string const& path) const
{
    return m_files.contains(path);
}

std::optional<std::string> ReleaseFiles::read(std::string const& path) const
{
    auto const found = m_files.find(path);
    if (found == m_files.end())
        return std::nullopt;
    auto const [offset, size] = found->second;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto got = ::pread(m_store->get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

FileMap ReleaseFiles::read_all() const
{
    FileMap files;
    for (auto const& entry : m_files)
        files[entry.first] = read(entry.first).value_or("");
    return files;
}

void ReleaseFiles::erase_if(std::function<bool(std::string const&)> const& drop)
{
    std::erase_if(m_files, [&](auto const& entry) { return drop(entry.first); });
}

namespace {

constexpr std::size_t read_chunk = 65'536;

struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipClose>;
using EntryFile = std::unique_ptr<zip_file_t, ZipFileClose>;

std::unexpected<std::string> failure(std::string_view message)
{
    return std::unexpected(std::string(message));
}

std::string entry_name(zip_t* archive, zip_uint64_t index)
{
    char const* name = zip_get_name(archive, index, 0);
    std::string text = name ? name : "";
    std::ranges::replace(text, '\\', '/');
    return text;
}

// A link is stored as a file whose content is its target; unpacked as a file it would still be a wrong file,
// and written as a link it could point anywhere. The mode sits in the high half of the Unix attributes.
bool is_symbolic_link(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Every part a plain name, none of them ".git" in any letter case (a case-insensitive file system, or git
// itself on one, would take ".GIT" for the repository).
bool is_writable_path(std::string_view path)
{
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        auto const part = path.substr(start, end - start);
        if (!vault::is_plain_name(part) || text::ascii_lower(part) == ".git")
            return false;
        start = end + 1;
    }
    return true;
}

std::string store_failure(std::error_code error)
{
    return fmt::format("Velk could not unpack the release into the temporary folder {}: {}. Free some space there, "
                       "then check for the update again.",
        temporary_folder().string(), files::system_error_text(error));
}

// Copies one entry into the store. `budget` is what the 400 MiB limit leaves; it shrinks by every byte
// read.
std::expected<std::uint64_t, std::string> copy_entry(zip_t* archive, zip_uint64_t index, zip_uint64_t recorded,
    std::size_t& budget, ReleaseWriter& store)
{
    EntryFile file(zip_fopen_index(archive, index, 0));
    if (!file)
        return failure(unreadable_zip_error);
    std::array<char, read_chunk> buffer;
    std::uint64_t copied = 0;
    while (true) {
        // One byte beyond the recorded size is asked for, so an entry that yields more is seen, and the
        // read at the recorded end still reaches libzip's end-of-entry CRC check.
        auto const left = recorded - std::min<zip_uint64_t>(recorded, copied);
        auto const want = static_cast<std::size_t>(std::min<zip_uint64_t>(buffer.size(), left + 1));
        auto const got = zip_fread(file.get(), buffer.data(), want);
        if (got < 0)
            return failure(unreadable_zip_error);
        if (got == 0)
            break;
        copied += static_cast<std::uint64_t>(got);
        if (copied > recorded)
            return failure(unreadable_zip_error);
        if (static_cast<std::size_t>(got) > budget)
            return failure(too_large_error);
        budget -= static_cast<std::size_t>(got);
        if (auto written = store.append({ buffer.data(), static_cast<std::size_t>(got) }))
            return std::unexpected(store_failure(written));
    }
    if (zip_fclose(file.release()) != 0)
        return failure(unreadable_zip_error);
    return copied;
}

}

std::expected<ReleaseFiles, std::string> unzip(std::string_view archive_bytes, std::vector<std::string> const& user_paths)
{
    // libzip opens no bytes as an archive without entries; an empty download is a failed one, not a release
    // without files.
    if (archive_bytes.empty())
        return failure(unreadable_zip_error);
    zip_error_t error;
    zip_error_init(&error);
    auto* source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source)
        return failure(unreadable_zip_error);
    // Checking consistency refuses archives whose central directory and local headers disagree: the two
    // places a name or size can be forged differently.
    Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, nullptr));
    if (!archive) {
        zip_source_free(source);
        return failure(unreadable_zip_error);
    }
    auto const count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return failure(unreadable_zip_error);
    if (static_cast<zip_uint64_t>(count) > max_release_entries)
        return failure(too_many_files_error);

    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index)
        names.push_back(entry_name(archive.get(), index));
    auto const prefix = archive_top_folder(names);

    ReleaseWriter store;
    if (auto opened = store.open())
        return std::unexpected(store_failure(opened));
    // Recorded sizes refuse an honestly huge release before anything is read; the budget counts what reading
    // actually yields, which is what bounds the disk the release takes.
    zip_uint64_t recorded_total = 0;
    std::size_t budget = max_release_bytes;
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return failure(unreadable_zip_error);
        std::string_view path = names[index];
        if (path.ends_with('/'))
            continue;
        if (!prefix.empty() && path.starts_with(prefix))
            path.remove_prefix(prefix.size());
        while (path.starts_with('/'))
            path.remove_prefix(1);
        if (path.empty() || !is_writable_path(path) || in_never_touched_dir(path) || is_under(path, user_paths)
            || is_symbolic_link(archive.get(), index))
            continue;
        recorded_total += stat.size;
        if (recorded_total > max_release_bytes)
            return failure(too_large_error);
        auto const offset = store.end();
        auto const copied = copy_entry(archive.get(), index, stat.size, budget, store);
        if (!copied)
            return std::unexpected(copied.error());
        store.add(std::string(path), offset, *copied);
    }
    return std::move(store).finish();
}

}
