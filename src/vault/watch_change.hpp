#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// What the vault watcher gathers and what it reports: narrowed raw changes in, one `VaultChange` out.
namespace velk::vault {

// One narrowed change, in the order the system reported it.
struct RawChange {
    enum class Kind {
        // An entry appeared in place (not by a rename). Reported like Changed, but a rename away from a
        // path that appeared in the same batch is an editor's save through a scratch file, not a rename.
        Created,
        Changed,
        Removed,
        // A rename with only one side in view: moved out of the vault, or in from outside.
        RenameFrom,
        RenameTo,
        // A rename with both sides in view (`path` to `to`).
        Rename,
        // Changes were lost: the interface must refresh wholesale.
        Overflow,
    };
    Kind kind { Kind::Changed };
    std::filesystem::path path;
    std::filesystem::path to;
};

struct Rename {
    std::string from;
    std::string to;
};

// The payload of "vault-changed". Paths are absolute texts, invalid UTF-8 replaced.
struct VaultChange {
    std::vector<Rename> renames;
    // Paths that exist after the batch.
    std::vector<std::string> changed;
    // Paths that no longer exist.
    std::vector<std::string> removed;
    // The interface should refresh wholesale: more than `bulk_threshold` entries, or changes were lost.
    bool bulk { false };

    bool empty() const { return renames.empty() && changed.empty() && removed.empty() && !bulk; }
};

// Keys "from", "to".
void to_json(nlohmann::json&, Rename const&);
// Keys "bulk", "changed", "removed", "renames".
void to_json(nlohmann::json&, VaultChange const&);

inline constexpr std::size_t bulk_threshold = 60;

using ExistsFn = std::function<bool(std::filesystem::path const&)>;

// True when the path's own metadata can be read: a broken link exists.
bool entry_exists(std::filesystem::path const& path);

// Sorts a batch into renames, changed and removed paths. A rename counts only when its target exists and
// its source does not (a source that still exists, or one created in this batch, makes both plain
// changes); a path that is a rename's end is not listed again; every other path is listed once, under
// `changed` or `removed` by `exists`, first spelling first.
VaultChange coalesce(std::vector<RawChange> const& batch, ExistsFn const& exists = entry_exists);

}
