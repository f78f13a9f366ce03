#include "vault/notes_index.hpp"

#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/frontmatter.hpp"
#include "vault/note_text_files.hpp"
#include "vault/note_walk.hpp"
#include "vault/parallel_for.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/yaml_to_json.hpp"

#include <sys/stat.h>

namespace velk::vault {

namespace {

// Nodes and text bytes that aliases may add over one whole scan.
constexpr std::size_t scan_alias_budget = 64 * 1024 * 1024;

std::uint64_t own_modified_ms(std::string const& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000;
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
    auto files = sorted_note_files(root);
    std::vector<std::optional<NoteText>> read(files.size());
    parallel_for(files.size(), [&](std::size_t i) {
        auto note = read_note_file_text(files[i].path);
        if (note)
            read[i] = NoteText { text::lossy_utf8(files[i].path), note_names(files[i]).rel_path, std::move(note->text) };
    });
    std::vector<NoteText> notes;
    notes.reserve(files.size());
    for (auto& note : read)
        if (note)
            notes.push_back(std::move(*note));
    return notes;
}

}
