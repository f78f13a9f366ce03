#pragma once

#include "content/site_routes.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace velk::content {

// One link of a note.
struct LinkRef {
    // The note the link stands in, vault-relative as walked.
    std::string source_rel;
    // The file it resolves to, in the walked letter case; empty when unresolved.
    std::string target_rel;
    // "markdown" (a "](" link, an image or a reference definition), "wikilink" or "embed".
    std::string kind;
    // Counting from 1, fenced lines included.
    std::uint32_t line { 0 };
    // The target as written, trimmed: fragment and escapes kept for Markdown links; without the alias and
    // heading for wikilinks.
    std::string raw;
    bool resolved { false };
};

// Keys "sourceRel", "targetRel", "kind", "line", "raw", "resolved".
void to_json(nlohmann::json&, LinkRef const&);

// Every link of every note of `vault` (the first 1 MiB of each), file by file in walk order, line by line,
// Markdown links before wikilinks within a line. Links inside fenced blocks and inline code are left out;
// so are external targets, and unresolved images and site routes. A "/" link that names no file but a page of
// `routes` resolves to that page's entry. Fails only at the project gate.
std::expected<std::vector<LinkRef>, std::string> scan_links(std::filesystem::path const& vault,
    SiteRoutes const& routes = {});

}
