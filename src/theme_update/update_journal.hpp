#pragma once

#include "files/disk_stamp.hpp"

#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record an applied theme update keeps in the site's git folder, so that an update a crash or a quit
// cut short can still be undone after a restart, and so that undoing acts only on what the update did.
// Applying writes it before its first change to the site and again at each stage; finishing marks it
// finished; undoing removes it.
namespace velk::theme_update {

enum class JournalStage { Writing, Applied, Finished };

struct Journal {
    // The site's folder relative to the repository's top, ending in "/" (empty at the top): one repository
    // keeps one journal, and only its own site reads it as pending.
    std::string prefix;
    // The commit the site's files go back to.
    std::string before;
    // Every path the update writes or deletes (after finishing: also what installing and building changed).
    std::vector<std::string> touched;
    // The paths the update creates.
    std::vector<std::string> added;
    // The folders the update creates, parents before their children.
    std::vector<std::string> folders;
    // For each path the update writes, the hash of the bytes it writes (`content_hash`).
    std::map<std::string, std::string> written;
    // The theme's display name and the version written.
    std::string theme;
    std::string to;
    JournalStage stage { JournalStage::Writing };
    bool operator==(Journal const&) const = default;
};

void to_json(nlohmann::json& json, Journal const& journal);
void from_json(nlohmann::json const& json, Journal& journal);

// The message of a prepare or apply that finds an update not yet finished.
inline constexpr std::string_view unfinished_update_error
    = "An earlier theme update did not finish. Undo it before updating again.";

// What the journal remembers of a file it wrote: the hex BLAKE2b-256 of its bytes.
using files::content_hash;

// Where the site's repository keeps the journal (`git rev-parse --git-path`, made absolute).
std::expected<std::filesystem::path, std::string> journal_path(std::filesystem::path const& root);

// The repository's journal; nothing when there is none. A journal that cannot be read as one is an error,
// so a damaged record never lets a new update overwrite what undoing would need.
std::expected<std::optional<Journal>, std::string> read_journal(std::filesystem::path const& root);

// Replaces the journal atomically (0600).
std::expected<void, std::string> write_journal(std::filesystem::path const& root, Journal const& journal);

// Removes the journal; a missing one is fine.
std::expected<void, std::string> remove_journal(std::filesystem::path const& root);

// Fails with `unfinished_update_error` when the repository holds a journal not yet finished, whichever of
// its sites it belongs to.
std::expected<void, std::string> require_no_unfinished_update(std::filesystem::path const& root);

}
