#pragma once

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// Ending an applied theme update: committing it with what installing and building changed, or taking it
// back to the commit it started from.
namespace velk::theme_update {

// What `theme_finish` answers: the final lists, each sorted by bytes and without repeats.
struct Finished {
    std::vector<std::string> touched;
    std::vector<std::string> added;
    bool operator==(Finished const&) const = default;
};

// {"touched", "added"}.
void to_json(nlohmann::json& json, Finished const& finished);

// `theme_finish`: commits `touched`, the lock and version files and what installing and building changed in
// the site (never the user's pending work, content or user paths) with `message`, keeps a release-host
// theme's archive as the next update's base, and marks the update's journal finished.
std::expected<Finished, std::string> theme_finish(std::string const& root, std::vector<std::string> touched,
    std::vector<std::string> added, std::string const& message);

// `theme_undo`: puts the files the update touched back as `before` has them and deletes those it created,
// limited to what the update's journal names. A file changed since the update wrote it is committed first
// as "Before undoing the theme update", so undoing never loses an edit. A `committed` update's reversal is
// committed with `message`.
std::expected<void, std::string> theme_undo(std::string const& root, std::string const& before,
    std::vector<std::string> const& touched, std::vector<std::string> const& added, bool committed,
    std::string const& message);

}
