#pragma once

#include "astro/module_resolution.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Learning, from the site's `.astro` page files alone, how each collection's entries become URLs. A page
// is read as text and never run; a page that cannot be listed, read or understood adds nothing.
namespace velk::astro {

// Page parameters with these names are a locale, never an entry.
inline constexpr std::array<std::string_view, 4> locale_param_names { "lang", "locale", "language", "lng" };

// Folders that the page walk and the collection walks never enter, besides every folder whose name
// starts with ".": dependencies, build output and tool state.
inline constexpr std::array<std::string_view, 10> skipped_folders { "node_modules", "dist", "target", ".git",
    ".astro", ".vscode", ".idea", ".netlify", ".vercel", ".wrangler" };

// A folder the page walk and the collection walks never enter: its name starts with "." or is one of
// `skipped_folders` (ASCII case ignored, as names rather than paths are compared).
bool is_skipped_folder(std::string_view name);

// How the entries of one collection become URLs through one dynamic page.
struct LearnedRoute {
    std::string collection;
    // The fixed path in front of the entry part; starts and ends with "/" ("/" alone for none).
    std::string url_prefix;
    // The page builds its parameter from the entry's `filePath`, so sub-folders stay in the URL.
    bool keeps_folders { false };
    // The frontmatter field whose value is the entry's URL parameter.
    std::optional<std::string> slug_field;
    // The frontmatter field that holds an entry's locale.
    std::optional<std::string> locale_field;
    // The URL starts with a locale segment in front of `url_prefix`.
    bool locale_prefixed { false };
    // A leading part (ending with "/") the page removes from an entry's id.
    std::optional<std::string> dropped_prefix;
    // Id prefixes of entries the page makes no page for.
    std::vector<std::string> not_page_prefixes;
    // A last path part (such as "index") the page removes from the ids of index entries.
    std::optional<std::string> index_name;

    bool operator==(LearnedRoute const&) const = default;
};

// Serialised with the keys collection, urlPrefix, keepsFolders, slugField, localeField, localePrefixed,
// droppedPrefix, notPagePrefixes, indexName.
void to_json(nlohmann::json&, LearnedRoute const&);

// What route learning gives project learning.
struct LearnedRoutes {
    std::vector<LearnedRoute> routes;
    // The URL prefix of every dynamic page kept, whether or not a collection was found for it, first seen
    // first.
    std::vector<std::string> entry_route_prefixes;
    // The number of `.astro` files the page walk finds under `src/pages`.
    std::uint32_t astro_page_count { 0 };

    bool operator==(LearnedRoutes const&) const = default;
};

// The routes of the site at `project_root`, given its collection names and path aliases. Never fails.
LearnedRoutes learn_routes(std::filesystem::path const& project_root, std::vector<std::string> const& collection_names,
    std::vector<PathAlias> const& aliases);

// Where a page file puts its entry in the URL.
struct EntryRoute {
    std::string url_prefix;
    // The rest parameter of the page's first folder (`[...lang]` gives "lang").
    std::optional<std::string> rest_param;
    // The locale parameter of the page's first folder (`[lang]` gives "lang").
    std::optional<std::string> locale_param;
    // The parameter that names the entry.
    std::string entry_param;

    bool operator==(EntryRoute const&) const = default;
};

// Appends the `.astro` files of the tree at `folder`, in path order, depth first. Names starting with
// "." or "_" and `skipped_folders` are never entered; a link onto an ancestor or out of the open project
// is not followed.
void astro_pages(std::filesystem::path const& folder, std::vector<std::filesystem::path>& list);

// The entry route of the page at `page_path` under `pages_folder`, or nothing for a page that does not
// end in a single-entry parameter.
std::optional<EntryRoute> entry_route(std::filesystem::path const& pages_folder, std::filesystem::path const& page_path);

// The segment is `[x]` with x not empty and without brackets of its own.
bool is_bracket_segment(std::string_view segment);

// For `[...x]`, x.
std::optional<std::string> rest_param_name(std::string_view segment);

}
