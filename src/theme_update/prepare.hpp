#pragma once

#include "theme_update/carry_marked.hpp"
#include "theme_update/file_plan.hpp"
#include "theme_update/theme.hpp"

#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Preparing a theme update: everything an update does short of changing the site, answered as a preview
// and kept in memory until the user agrees and `theme_apply` writes it.
namespace velk::theme_update {

// What `theme_prepare` answers: the change lists in plan order, the settings and dependencies carried, and
// the touched paths that have uncommitted changes now.
struct Preview {
    std::string theme;
    std::string from;
    std::string to;
    bool has_base { false };
    std::vector<std::string> added;
    std::vector<std::string> updated;
    std::vector<std::string> merged;
    std::vector<std::string> carried;
    std::vector<std::string> replaced;
    std::vector<std::string> removed;
    std::vector<std::string> kept;
    Carry settings;
    std::vector<std::string> deps_kept;
    std::vector<std::string> uncommitted;
};

// {"theme", "from", "to", "hasBase", "added", "updated", "merged", "carried", "replaced", "removed", "kept",
// "settings", "depsKept", "uncommitted"}, in that order.
void to_json(nlohmann::json& json, Preview const& preview);

// A prepared update, waiting for `theme_apply`.
struct Prepared {
    // The canonical site root it was prepared for.
    std::filesystem::path root;
    Theme theme;
    std::string to;
    Plan plan;
    // The release archive, kept as the next update's base once this one is finished.
    std::string archive;
    // The theme's user paths and the site's content folder.
    std::vector<std::string> user;
    // What the plan was made from: each touched path's `content_hash` in the site, or nothing when the site
    // did not have it. Applying refuses a plan whose files changed since, which it would overwrite.
    std::map<std::string, std::optional<std::string>> seen;
};

// The one prepared update of the process: a successful preparation replaces it, applying takes it out.
void store_prepared(Prepared prepared);
std::optional<Prepared> take_prepared();

// `theme_prepare`: the site at `root` (through the open-project gate), its theme (`choice` as for
// `detect`), its newest release and the base release planned against the site's files. `content` is the
// open vault's content folder, which no update touches. On success the update waits in the prepared slot;
// a failure leaves the slot as it was.
std::expected<Preview, std::string> prepare(std::string const& root, std::optional<std::string> const& choice,
    std::optional<std::string> const& content);

// The paths among `paths` that the site's git ignores; nothing when git cannot say.
std::set<std::string> ignored_among(std::filesystem::path const& root, std::vector<std::string> const& paths);

// The site's bytes of each path that is a readable file inside the site, by path.
std::map<std::string, std::string> read_site_files(std::filesystem::path const& root,
    std::vector<std::string> const& paths);

}
