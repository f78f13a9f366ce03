#pragma once

#include "theme_update/theme.hpp"

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Writing a prepared theme update into the site so that it can always be taken back: pending edits of the
// files it touches are committed first, every change is recorded in the update journal before the first
// write, and a failure halfway puts every touched file back.
namespace velk::theme_update {

// What `theme_apply` (and `theme_pending`, for an update a restart cut short) answers.
struct Applied {
    // The commit the site's files go back to on undo.
    std::string before;
    std::vector<std::string> touched;
    // The paths the update created, in plan order.
    std::vector<std::string> added;
    std::string theme;
    std::string to;
    bool operator==(Applied const&) const = default;
};

// {"before", "touched", "added", "theme", "to"}, in that order.
void to_json(nlohmann::json& json, Applied const& applied);

// What finishing needs of the update last applied in this process.
struct AppliedState {
    Theme theme;
    std::string to;
    std::string archive;
    std::vector<std::string> user;
    // The site's paths that had uncommitted changes just before the update wrote anything.
    std::set<std::string> dirty_before;
};

void store_applied(AppliedState state);
std::optional<AppliedState> take_applied();

// `theme_apply`: writes the update `theme_prepare` left for `root`. Fails with "Check for the update again
// first." when there is none, it was prepared for another folder, or a file it touches changed since.
std::expected<Applied, std::string> theme_apply(std::string const& root);

// `theme_pending`: the update of the site at `root` that was applied but neither finished nor undone (the
// program ended in between), as `theme_apply` answered it; nothing when there is none.
std::expected<std::optional<Applied>, std::string> theme_pending(std::string const& root);

// Puts `touched` back as the `before` commit has them (those `added` are deleted instead), removes the
// `folders` the update made once they are empty (children first), and unstages the added paths HEAD does
// not track. Every path must be inside the site.
std::expected<void, std::string> restore(std::filesystem::path const& root, std::string const& before,
    std::vector<std::string> const& touched, std::vector<std::string> const& added,
    std::vector<std::string> const& folders = {});

}
