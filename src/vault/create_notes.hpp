#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velk::vault {

// The file name create_note makes of a title: trimmed; letters and digits of any script, spaces, "-"
// and "_" kept, every other character "-"; trimmed again, spaces "-", lower-cased. Runs of "-" stay.
// Empty gives "untitled".
std::string title_slug(std::string_view title);

// Creates an empty note in the vault root named by `title_slug(name)`, numbered "-1", "-2", ... when
// taken; returns its path. Never replaces anything, even when called concurrently.
std::expected<std::string, std::string> create_note(std::filesystem::path const& vault, std::string_view name);

// A title kept as a file name: the characters " * / : < > ? \ | and control characters dropped, white
// space runs one space, trailing "." and " " removed; empty or "_" is "Untitled"; a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case) gets " 1" appended.
std::string sanitize_file_name(std::string_view text);

// True when name.md, name.mdx or name.markdown in `folder` is a regular file (links followed).
bool has_index_file(std::filesystem::path const& folder, std::string_view name);

// The bytes as text when present and valid UTF-8; nothing otherwise. No copy.
std::optional<std::string_view> utf8_or_none(std::optional<std::string_view> bytes);

struct NewEntry {
    std::filesystem::path vault;
    // Vault-relative target folder, "/" or "\" separated; empty for the vault root.
    std::string folder;
    std::string slug;
    // "folder": one folder per entry holding its index file; anything else: one file per entry.
    std::string file_organization;
    std::string index_file_name;
    std::string content;
    std::optional<std::string> extension;
    bool collection_folder { false };
    bool nest { false };
    bool keep_name { false };
};

// Creates a collection entry under the first free name (file "post-1.md" or folder "post-1/index.md")
// and returns the new note's path. The target folder is made when missing and must stay inside the
// vault ("path escapes vault" through a link); nothing existing is ever replaced.
std::expected<std::string, std::string> create_note_at(NewEntry const& entry);

}
