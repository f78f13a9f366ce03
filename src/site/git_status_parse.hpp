#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading git's machine status format (porcelain v2, NUL-separated) into the records the publish dialog
// lists. Theme updates read uncommitted paths with the same parser, without prefixes.
namespace velk::site {

// One changed path, relative to the repository's top folder, exactly as git prints it (an untracked folder
// ends in "/").
struct GitChange {
    std::string path;
    // "added", "renamed", "deleted", "modified" or "untracked".
    std::string status;
    // The path before a rename or copy.
    std::optional<std::string> orig_path;
    // Outside what a content publish covers: not in the content or public folder and not a media file, or in
    // an Obsidian settings folder.
    bool outside { false };
};

struct GitStatus {
    // What git prints as the branch ("(detached)" for a detached HEAD); empty without a branch header.
    std::string branch;
    // Against the upstream as git last saw it; 0 and 0 without an upstream.
    std::int64_t ahead { 0 };
    std::int64_t behind { 0 };
    std::vector<GitChange> changes;
};

void to_json(nlohmann::json&, GitChange const&);
void to_json(nlohmann::json&, GitStatus const&);

// Repository-relative folder prefixes ("src/content/", "public/", or "" for everything) whose contents count
// as inside. Without prefixes nothing is outside.
using InsidePrefixes = std::optional<std::vector<std::string>>;

// The records of `git status --porcelain=v2 --branch -z`, changes in git's order.
GitStatus parse_porcelain_status(std::string_view text, InsidePrefixes const& prefixes);

// The change word of a record's two status letters: the first letter decides when it is A, R/C or D, then
// the second; anything else is "modified".
std::string status_word(std::string_view xy);

bool is_outside_change(InsidePrefixes const& prefixes, std::string_view path);

// The pieces of a NUL-separated list of paths, empty pieces dropped.
std::vector<std::string> split_nul(std::string_view text);

// A signed decimal count as git prints it; 0 when it does not read as one.
std::int64_t count_or_zero(std::string_view text);

struct AheadBehind {
    std::int64_t ahead { 0 };
    std::int64_t behind { 0 };
};

// The two counts `rev-list --left-right --count` prints, 0 for a missing or unreadable one.
AheadBehind left_right_counts(std::string_view text);

}
