/*
 * Sorts a batch of raw changes into one report and writes that report as JSON. `coalesce` works in
 * two passes: the first collects renames and candidate paths in the order they arrived, the second
 * asks `exists` about each distinct candidate and files it under changed or removed. The outcome
 * therefore follows what is there when the batch is sorted, not the kind of change that was
 * reported.
 */
#include "vault/watch_change.hpp"

#include "vault/path_key.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>

namespace velk::vault {

namespace fs = std::filesystem;

void to_json(nlohmann::json& json, Rename const& rename)
{
    json = { { "from", rename.from }, { "to", rename.to } };
}

void to_json(nlohmann::json& json, VaultChange const& change)
{
    json = { { "renames", change.renames }, { "changed", change.changed }, { "removed", change.removed },
        { "bulk", change.bulk } };
}

bool entry_exists(fs::path const& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

namespace {

struct Sorting {
    ExistsFn const& exists;
    std::vector<fs::path> candidates;
    std::vector<Rename> renames;

    void push_rename(fs::path const& from, fs::path const& to)
    {
        // When two spellings share a key, the old one may still be found through the renamed
        // entry, so its presence must not turn the rename into two plain changes.
        bool case_only = from != to && path_key(from) == path_key(to);
        if (case_only || !exists(from)) {
            if (exists(to)) {
                renames.push_back({ path_text(from), path_text(to) });
                return;
            }
        }
        candidates.push_back(from);
        candidates.push_back(to);
    }
};

}

VaultChange coalesce(std::vector<RawChange> const& batch, ExistsFn const& exists)
{
    Sorting sorting { exists, {}, {} };
    std::set<std::string, std::less<>> appeared;
    // Scratch files that came and went within the batch: the interface never saw them, so their going is
    // no removal it should hear of.
    std::set<std::string, std::less<>> scratch;
    bool lost = false;
    for (auto const& raw : batch) {
        switch (raw.kind) {
        case RawChange::Kind::Created:
            appeared.insert(path_key(raw.path));
            sorting.candidates.push_back(raw.path);
            break;
        case RawChange::Kind::Rename:
            // sed -i, QSaveFile and the like write a scratch file and rename it over the note: for the
            // interface, which never saw the scratch file, that is a change of the note.
            if (appeared.contains(path_key(raw.path))) {
                scratch.insert(path_key(raw.path));
                sorting.candidates.push_back(raw.to);
            } else {
                sorting.push_rename(raw.path, raw.to);
            }
            break;
        case RawChange::Kind::Overflow:
            lost = true;
            break;
        // The kind is dropped here on purpose: a file removed and written again within the batch
        // still exists in the second pass and counts as changed.
        default:
            sorting.candidates.push_back(raw.path);
        }
    }

    VaultChange change;
    change.renames = std::move(sorting.renames);
    // Rename ends go in before the candidates are walked, so a rename of a to b followed by a
    // write to b yields the rename alone.
    std::set<std::string, std::less<>> seen;
    for (auto const& rename : change.renames) {
        seen.insert(path_key(rename.from));
        seen.insert(path_key(rename.to));
    }
    for (auto const& path : sorting.candidates) {
        auto key = path_key(path);
        if (!seen.insert(key).second)
            continue;
        bool const present = exists(path);
        if (!present && scratch.contains(key))
            continue;
        (present ? change.changed : change.removed).push_back(path_text(path));
    }
    // A rename counts once although it names two paths: 60 entries stay below bulk, 61 set it.
    auto total = change.renames.size() + change.changed.size() + change.removed.size();
    change.bulk = lost || total > bulk_threshold;
    return change;
}

}
