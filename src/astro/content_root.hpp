#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Which folder of a picked folder holds the notes: the folder itself when it is no Astro project root,
// else the content folder found from the layout, the content configuration's loader bases and a short
// list of conventional folders. Nothing is run or written.
namespace velk::astro {

// The content root of `dir` as canonical text. Not gated by the open project: the interface asks before
// the folder is opened. Fails with the system's error text when `dir` cannot be canonicalised.
std::expected<std::string, std::string> resolve_content_root(std::filesystem::path const& dir);

// Whether `folder` holds a note (.md, .mdx, .markdown, not starting with "_") within `depth` folder levels,
// never entering hidden, "_" or skipped folders.
bool has_notes(std::filesystem::path const& folder, int depth);

// The distinct, normalised `base:` folders the content configuration's loaders use, in order.
std::vector<std::string> loader_bases(std::string_view stripped_config);

// The common parent folder of the loader bases, when it holds notes.
std::optional<std::filesystem::path> loader_bases_home(std::filesystem::path const& root,
    std::vector<std::string> const& bases);

}
