#pragma once

#include "theme_update/carry_marked.hpp"
#include "theme_update/unzip.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a theme update writes: every release file compared with the site's copy and the base release's, with
// edits on both sides merged by git and the site's settings and own dependencies carried in.
namespace velk::theme_update {

enum class ChangeKind { Added, Updated, Merged, Carried, Replaced };

// "added", "updated", "merged", "carried", "replaced".
std::string_view kind_name(ChangeKind kind);

struct Change {
    std::string path;
    // What to write, unless `from_release`.
    std::string bytes;
    ChangeKind kind { ChangeKind::Added };
    // The release's own copy of `path` is written as it is: read from the unpacked release when the plan is
    // applied, so a plan never holds a whole release in memory.
    bool from_release { false };
    bool operator==(Change const&) const = default;
};

struct Plan {
    // In ascending path order.
    std::vector<Change> changes;
    // Theme files the new release dropped and the site never edited: deleted.
    std::vector<std::string> removed;
    // Theme files the new release dropped that the site edited: left alone.
    std::vector<std::string> kept;
    Carry settings;
    std::vector<std::string> deps_kept;
    bool has_base { false };
    // The release the changes `from_release` are read from.
    ReleaseFiles release;

    // The bytes `change` writes; nothing when the release's copy cannot be read.
    std::optional<std::string> bytes_of(Change const& change) const;
};

// Plans every path of `release` against `site` and, when given, `base`, reading the release's and the
// base's files one at a time. Never fails: a merge that cannot be made falls back to the release's content
// (kind replaced when there is a base).
Plan plan_file(FileMap const& site, std::optional<ReleaseFiles> const& base, ReleaseFiles const& release);

// The paths of the changes and the removed paths, sorted by bytes, each once.
std::vector<std::string> touched(Plan const& plan);

// Equal bytes, or both text and equal once CR LF is read as LF.
bool same_bytes(std::string_view a, std::string_view b);

// No NUL among the first 8,000 bytes, and valid UTF-8 throughout.
bool is_text(std::string_view bytes);

// Decoded with invalid UTF-8 replaced, every CR LF read as LF (a lone CR stays).
std::string normalize_newlines(std::string_view bytes);

// The text's bytes, every LF written as CR LF when `crlf` is set.
std::string restore_newlines(std::string_view text, bool crlf);

// git's line merge of `ours` and `theirs` from `base`; nothing on conflicts or any failure.
std::optional<std::string> merge_three_way(std::string_view ours, std::string_view base, std::string_view theirs);

}
