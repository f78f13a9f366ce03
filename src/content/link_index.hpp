#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The walk, index and resolution rules that link scanning, link rewriting and tag renaming share. Nothing
// here writes or caches anything: each command walks and indexes afresh.
namespace velk::content {

// One file met by `walk_vault_files`.
struct VaultFile {
    // Relative to the walk's root with "/" separators, lossy UTF-8 text.
    std::string rel_path;
    // The path on disk, raw bytes.
    std::string path;
};

// Every file under `root`, depth first in the order the system lists entries: names starting with "."
// and the note walks' skipped folders (node_modules, dist, ... compared exactly) are passed over, and
// links lead only where the walk guard allows (inside the open project, never onto an ancestor). Never
// fails: a folder that cannot be listed contributes nothing.
std::vector<VaultFile> walk_vault_files(std::filesystem::path const& root);

// Lookup tables over one walk. Keys are fully Unicode lower-cased.
struct NoteIndex {
    // Lower-cased path to the path as walked; a later path replaces an earlier one with the same key.
    std::unordered_map<std::string, std::string> by_path;
    // Lower-cased file name (extension included) to every path with that name, in walk order.
    std::unordered_map<std::string, std::vector<std::string>> by_name;
    // Lower-cased stem to every path with that stem, in walk order.
    std::unordered_map<std::string, std::vector<std::string>> by_stem;
};

NoteIndex build_note_index(std::vector<std::string> const& rel_paths);

// The text after the last "/" (the whole text without one).
std::string_view file_name_of(std::string_view path);

// The name up to its last "."; a name without "." or whose only "." leads it (".env") is its own stem.
std::string_view stem_of(std::string_view file_name);

// The walked path a path-like target names: exact (lower-cased, trailing "/" dropped), else, when its last
// segment names no extension, with .md, /index.md, .mdx, /index.mdx, .markdown, /index.markdown added.
std::optional<std::string> resolve_note_path(NoteIndex const& index, std::string_view target);

// The walked path a bare wikilink name names: by file name when one matches, else by stem; the shortest
// path wins, ties by byte order.
std::optional<std::string> resolve_note_name(NoteIndex const& index, std::string_view name);

// `target` resolved against the vault-relative `base_folder` ("/"-rooted targets from the vault root);
// nothing when ".." climbs above the root or nothing is left.
std::optional<std::string> resolve_rel_url(std::string_view base_folder, std::string_view target);

// True for an empty target, an anchor ("#..."), a "//" address, and anything with a ":" before its
// first "#" (a scheme, a drive letter).
bool is_external_target(std::string_view target);

// "%XX" escapes decoded byte for byte ("+" stays), then invalid UTF-8 replaced.
std::string percent_decode(std::string_view text);

// "\" turned into "/", then leading "./" and then leading "/" removed. Nothing else changes.
std::string normalize_rel_path(std::string_view text);

// Whether the target (its fragment cut, trimmed, percent-decoded) names an image by its extension.
bool is_image_path(std::string_view target);

// The file a Markdown link target (trimmed, fragment and escapes as written) in a note of `source_folder`
// names: "./" and "../" targets from the note's folder, "/" targets from the vault root, any other first
// from the vault root, then from the note's folder. Link scanning and link rewriting both resolve by it.
std::optional<std::string> resolve_markdown_link(NoteIndex const& index, std::string_view source_folder, std::string_view raw);

// The file a wikilink target (trimmed, alias and heading cut) names: one written with a "/" as a path
// first, then every target by its last segment as a name.
std::optional<std::string> resolve_wikilink(NoteIndex const& index, std::string_view target);

// The last "/"-segment of a wikilink target, trimmed: the name it is resolved by.
std::string_view wikilink_name(std::string_view target);

// The vault-relative folder of a path: up to its last "/", empty at the root.
std::string_view folder_of(std::string_view rel_path);

}
