#include "theme_update/unzip.hpp"

#include "text/utf8_text.hpp"
#include "theme_update/release_paths.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace velk::theme_update {

namespace {

constexpr std::size_t first_reservation_cap = 67'108'864;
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

// Reads one entry whole. `budget` is what the 400 MiB limit leaves; it shrinks by every byte read.
std::expected<std::string, std::string> read_entry(zip_t* archive, zip_uint64_t index, zip_uint64_t recorded,
    std::size_t& budget)
{
    EntryFile file(zip_fopen_index(archive, index, 0));
    if (!file)
        return failure(unreadable_zip_error);
    std::string content;
    // A forged size must not reserve more than one step of memory, nor more than the limit still allows.
    content.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>({ recorded, first_reservation_cap, budget + 1 })));
    while (true) {
        // One byte beyond the recorded size is asked for, so an entry that yields more is seen, and the
        // read at the recorded end still reaches libzip's end-of-entry CRC check.
        auto const left = recorded - std::min<zip_uint64_t>(recorded, content.size());
        auto const want = static_cast<std::size_t>(std::min<zip_uint64_t>(read_chunk, left + 1));
        auto const old_size = content.size();
        zip_int64_t got = 0;
        content.resize_and_overwrite(old_size + want, [&](char* data, std::size_t) {
            got = zip_fread(file.get(), data + old_size, want);
            return old_size + static_cast<std::size_t>(std::max<zip_int64_t>(got, 0));
        });
        if (got < 0)
            return failure(unreadable_zip_error);
        if (got == 0)
            break;
        if (content.size() > recorded)
            return failure(unreadable_zip_error);
        if (static_cast<std::size_t>(got) > budget)
            return failure(too_large_error);
        budget -= static_cast<std::size_t>(got);
    }
    if (zip_fclose(file.release()) != 0)
        return failure(unreadable_zip_error);
    if (content.capacity() - content.size() > read_chunk)
        content.shrink_to_fit();
    return content;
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

    ReleaseFiles files;
    // Recorded sizes refuse an honestly huge release before anything is read; the budget counts what reading
    // actually yields, which is what bounds memory.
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
        auto content = read_entry(archive.get(), index, stat.size, budget);
        if (!content)
            return std::unexpected(std::move(content).error());
        files.insert_or_assign(std::string(path), std::move(*content));
    }
    return files;
}

}
