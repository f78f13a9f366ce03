#include "vault/notes_index.hpp"

#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/frontmatter.hpp"
#include "vault/note_walk.hpp"
#include "vault/parallel_for.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/yaml_to_json.hpp"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::vault {

namespace {

// Nodes and text bytes that aliases may add over one whole scan.
constexpr std::size_t scan_alias_budget = 64 * 1024 * 1024;
constexpr std::size_t max_note_text_bytes = 1'048'576;

std::uint64_t own_modified_ms(std::string const& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000;
}

// The note's whole text when it is a file of at most 1 MiB holding valid UTF-8.
std::optional<std::string> read_note_text(std::string const& path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string bytes;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= max_note_text_bytes;
    if (ok) {
        // Read the size fstat gave and one byte more, in one allocation; only a file that grew
        // since goes on, and one byte past the cap tells that it grew too far.
        auto const size = static_cast<std::size_t>(info.st_size);
        bytes.reserve(size + 1);
        ok = files::read_up_to(fd, bytes, size + 1);
        if (ok && bytes.size() > size)
            ok = files::read_up_to(fd, bytes, max_note_text_bytes + 1 - bytes.size());
        ok = ok && bytes.size() <= max_note_text_bytes;
    }
    ::close(fd);
    if (!ok || !text::is_valid_utf8(bytes))
        return std::nullopt;
    return bytes;
}

}

void to_json(nlohmann::json& json, NoteMeta const& note)
{
    json = nlohmann::json::object();
    json["path"] = note.path;
    json["relPath"] = note.rel_path;
    json["folder"] = note.folder;
    json["name"] = note.name;
    json["modifiedMs"] = note.modified_ms;
    json["frontmatter"] = note.frontmatter;
}

void to_json(nlohmann::json& json, NoteText const& note)
{
    json = nlohmann::json::object();
    json["path"] = note.path;
    json["relPath"] = note.rel_path;
    json["text"] = note.text;
}

std::expected<std::vector<NoteMeta>, std::string> scan_notes(std::filesystem::path const& vault)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    std::vector<NoteFile> files;
    walk_note_files(root, [&](NoteFile&& file) { files.push_back(std::move(file)); });
    std::vector<NoteMeta> notes(files.size());
    // Aliases over the whole scan: far above what real notes repeat, far below what copies of a
    // capped alias-heavy note would add up to. Notes past it read as having no frontmatter.
    AliasBudget alias_budget(scan_alias_budget);
    // Each note costs one small read and a YAML parse; spread them over the cores, keeping walk order.
    parallel_for(files.size(), [&](std::size_t i) {
        auto names = note_names(files[i]);
        auto& note = notes[i];
        note.path = text::lossy_utf8(files[i].path);
        note.rel_path = std::move(names.rel_path);
        note.folder = std::move(names.folder);
        note.name = std::move(names.name);
        note.modified_ms = own_modified_ms(files[i].path);
        note.frontmatter = read_note_parts(files[i].path, &alias_budget);
    });
    return notes;
}

std::expected<std::vector<NoteText>, std::string> read_notes(std::filesystem::path const& vault)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    std::vector<NoteFile> files;
    walk_note_files(root, [&](NoteFile&& file) { files.push_back(std::move(file)); });
    std::vector<std::optional<NoteText>> read(files.size());
    std::vector<std::string> sort_keys(files.size());
    parallel_for(files.size(), [&](std::size_t i) {
        auto text = read_note_text(files[i].path);
        if (!text)
            return;
        auto names = note_names(files[i]);
        sort_keys[i] = text::unicode_lower(names.rel_path);
        read[i] = NoteText { text::lossy_utf8(files[i].path), std::move(names.rel_path), std::move(*text) };
    });
    std::vector<std::size_t> order;
    order.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (read[i])
            order.push_back(i);
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return sort_keys[a] < sort_keys[b]; });
    std::vector<NoteText> notes;
    notes.reserve(order.size());
    for (auto i : order)
        notes.push_back(std::move(*read[i]));
    return notes;
}

}
