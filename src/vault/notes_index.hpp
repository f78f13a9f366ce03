#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velk::vault {

// One note of the notes index.
struct NoteMeta {
    // The canonical vault joined with the names below it, lossy text.
    std::string path;
    // Relative to the vault with "/" separators.
    std::string rel_path;
    // The top-level folder of `rel_path`; empty for a note directly in the vault.
    std::string folder;
    // The file name without its last extension ("a.b.md" gives "a.b").
    std::string name;
    // Milliseconds since 1970 of the entry itself (a link not followed); 0 when unreadable.
    std::uint64_t modified_ms { 0 };
    // The frontmatter object; empty when the note has none or it cannot be read.
    nlohmann::json frontmatter = nlohmann::json::object();
};

// Keys "folder", "frontmatter", "modifiedMs", "name", "path", "relPath".
void to_json(nlohmann::json&, NoteMeta const&);

// One note with its whole text.
struct NoteText {
    std::string path;
    std::string rel_path;
    // The file's text as read, a leading byte-order mark included.
    std::string text;
};

// Keys "path", "relPath", "text".
void to_json(nlohmann::json&, NoteText const&);

// The notes index of `vault`, in walk order: every note outside dot folders and build folders with
// its frontmatter read from the head of the file. Fails only at the project gate.
std::expected<std::vector<NoteMeta>, std::string> scan_notes(std::filesystem::path const& vault);

// The text of every note of `vault` up to 1 MiB that is valid UTF-8 (others are left out), sorted
// by relative path lower-cased (full Unicode), ties in walk order. Fails only at the project gate.
std::expected<std::vector<NoteText>, std::string> read_notes(std::filesystem::path const& vault);

}
