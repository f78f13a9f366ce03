#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace velk::content {

// One hit of a site search.
struct SearchHit {
    // The note's absolute path, lossy text.
    std::string path;
    // Relative to the vault with "/" separators.
    std::string rel_path;
    // 1-based line of the hit; 0 for a hit on the file name alone.
    std::uint32_t line { 0 };
    // The hit's line trimmed, at most 160 characters around the match; the file name for a name hit.
    std::string snippet;
    // The line is a frontmatter title, or the file's name holds the query.
    bool title_hit { false };
};

// Keys "path", "relPath", "line", "snippet", "titleHit".
void to_json(nlohmann::json&, SearchHit const&);

// Searches the first 1 MiB of every note of `vault` for `query` (trimmed, case-insensitive; fewer than two
// characters finds nothing, before the vault is even checked). Files whose name or frontmatter title
// holds the query come first, then files by how often it occurs; at most 3 hits per file, at most `limit`
// in all. Fails only at the project gate.
std::expected<std::vector<SearchHit>, std::string> search_notes(std::filesystem::path const& vault, std::string const& query,
    std::size_t limit);

}
