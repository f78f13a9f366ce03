#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velk::vault {

// The kind of a file by its extension (ASCII case-insensitive): "markdown" (md, mdx, markdown),
// "image", "audio", "video", "pdf", "text" (the 27 text extensions write_text_file accepts) or
// "other". A name without ".", or whose only "." leads it (".env"), has no extension: "other".
std::string_view node_kind(std::string_view file_name);

// The ASCII-lower-cased text after the last "." of a file name; empty when the name has none, when its
// only "." leads it (".json"), or when the extension is not valid UTF-8.
std::string lower_extension(std::string_view name);

// True when the name's extension is md, mdx or markdown in any letter case. Only the name is looked
// at; ".md" and "notes.md.bak" are no notes.
bool has_markdown_extension(std::filesystem::path const& path);

// True for the text extensions write_text_file may write (json, yaml, ts, css, astro, ...).
bool is_text_extension(std::string_view extension);

// Whether the tree listing skips a folder of this name: "node_modules", ".git", ".obsidian", "dist"
// and "target" always; with hidden entries excluded also every dot folder and the other skipped
// build folders. Names compare ASCII case-insensitively.
bool is_skipped_dir(std::string_view name, bool include_hidden);

// True for "node_modules", ".git", ".obsidian", "dist", "target" in any ASCII letter case: never
// listed, not even as files (a ".git" file of a worktree).
bool is_always_skipped(std::string_view name);

// True for the folders the note walks never enter, compared exactly (a folder "Dist" is walked):
// node_modules, dist, target, .git, .astro, .vscode, .idea, .netlify, .vercel, .wrangler.
bool is_note_walk_skipped_dir(std::string_view name);

}
