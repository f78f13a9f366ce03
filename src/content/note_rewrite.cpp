/*
 * Applies one edit function to the Markdown notes of a walk and writes back those whose text
 * changed. Reading and editing run in parallel and only fill a result per note; writing follows in
 * a single loop in walk order. That split means every edit sees the files as they were before the
 * first write, and the loop alone decides which path of a shared file is written.
 */
#include "content/note_rewrite.hpp"

#include "files/file_bytes.hpp"
#include "vault/project_write.hpp"
#include "vault/file_kinds.hpp"
#include "vault/parallel_for.hpp"
#include "vault/path_key.hpp"
#include "text/utf8_text.hpp"
#include "files/error_text.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>

namespace velk::content {

namespace {

enum class Outcome { Untouched, Skipped, Edited };

// One slot per note, at the same index as in `notes`. `text` is filled only for an edited note.
struct NoteResult {
    Outcome outcome { Outcome::Untouched };
    std::string text;
    bool is_link { false };
    // Taken before any write: the writer's rename gives a rewritten file a new inode.
    std::pair<dev_t, ino_t> identity {};
};

}

void to_json(nlohmann::json& json, BulkRewrite const& result)
{
    json = nlohmann::json::object();
    json["changed"] = result.changed;
    json["skipped"] = result.skipped;
}

std::expected<BulkRewrite, std::string> rewrite_notes(std::filesystem::path const& root, std::vector<VaultFile> const& files,
    RewriteRules rules, NoteEdit const& edit)
{
    std::vector<VaultFile const*> notes;
    for (auto const& file : files)
        if (vault::has_markdown_extension(file_name_of(file.rel_path)))
            notes.push_back(&file);

    std::vector<NoteResult> results(notes.size());
    // Each call touches only its own slot, so the results need no lock.
    vault::parallel_for(notes.size(), [&](std::size_t i) {
        auto const& note = *notes[i];
        auto& result = results[i];
        struct stat info {};
        struct stat own {};
        // `stat` follows a link and gives the size and identity of the file behind it, while
        // `lstat` tells whether the path itself is a link. A dangling link therefore counts as
        // missing.
        if (::stat(note.path.c_str(), &info) != 0 || ::lstat(note.path.c_str(), &own) != 0) {
            result.outcome = rules.missing == MissingNote::Skip ? Outcome::Skipped : Outcome::Untouched;
            return;
        }
        result.is_link = S_ISLNK(own.st_mode);
        result.identity = { info.st_dev, info.st_ino };
        if (rules.max_bytes && static_cast<std::uint64_t>(info.st_size) > *rules.max_bytes) {
            result.outcome = Outcome::Skipped;
            return;
        }
        auto bytes = files::read_file_bytes(note.path, rules.max_bytes.value_or(std::numeric_limits<std::size_t>::max()));
        if (!bytes || !text::is_valid_utf8(*bytes)) {
            result.outcome = Outcome::Skipped;
            return;
        }
        auto edited = edit(note, *bytes);
        // An edit that returns the same text leaves the note untouched, so it is neither written
        // nor listed as changed.
        if (edited && *edited != *bytes) {
            result.outcome = Outcome::Edited;
            result.text = std::move(*edited);
        }
    });

    BulkRewrite rewrite;
    auto const root_text = vault::path_text(root);
    // A file met at several paths is written at its first only, decided in walk order.
    std::set<std::pair<dev_t, ino_t>> done;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        auto const& note = *notes[i];
        auto& result = results[i];
        auto const absolute = root_text + "/" + note.rel_path;
        if (result.outcome == Outcome::Skipped) {
            rewrite.skipped.push_back(absolute);
            continue;
        }
        // An all-zero identity marks a note whose metadata could not be read; it must not enter
        // `done`, as it stands for no file.
        if (result.outcome == Outcome::Untouched && result.identity == std::pair<dev_t, ino_t> {})
            continue;
        // The identity is recorded even when the note is unchanged, so the first readable path
        // decides for the file. If "a.md" and "b.md" are one file and the edit changes only
        // "b.md", nothing is written.
        if (!done.insert(result.identity).second || result.outcome != Outcome::Edited)
            continue;
        std::filesystem::path target = note.path;
        // The writer replaces a file by renaming, so given the link's own path it would replace
        // the link. Resolving it first keeps the link, while `changed` still lists the path the
        // walk met.
        if (result.is_link) {
            std::error_code error;
            target = std::filesystem::canonical(target, error);
            if (error)
                return std::unexpected(files::system_error_text(error));
        }
        auto written = vault::write_project_file(target, result.text);
        if (!written)
            return std::unexpected(files::system_error_text(written.error()));
        rewrite.changed.push_back(absolute);
    }
    return rewrite;
}

}
