#pragma once

#include "astro/learn_routes.hpp"
#include "astro/sidebar_module.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// What the editor learns about the Astro site behind the open project from its files alone, without
// running anything: its content collections with note counts, how their entries become URLs, its content
// and Astro configurations, whether it uses MDX, its theme family and its i18n settings.
namespace velk::astro {

// One content collection: a folder of `src/content` (or a conventional folder of `src/pages` when the
// site has no `src/content`).
struct LearnedCollection {
    std::string name;
    // Notes named "index.md" or "index.mdx" in any ASCII case: entries that are folders.
    std::uint32_t folder_notes { 0 };
    // Every other note.
    std::uint32_t file_notes { 0 };
    std::uint32_t mdx_count { 0 };
    std::uint32_t md_count { 0 };

    bool operator==(LearnedCollection const&) const = default;
};

// Keys name, folderNotes, fileNotes, mdxCount, mdCount.
void to_json(nlohmann::json&, LearnedCollection const&);

struct LearnProjectReport {
    std::vector<LearnedCollection> collections;
    std::vector<LearnedRoute> routes;
    std::optional<std::string> content_config;
    // The file's whole text when it is smaller than `config_source_limit` bytes and valid UTF-8.
    std::optional<std::string> content_config_source;
    std::optional<std::string> astro_config_source;
    std::optional<std::string> astro_config_path;
    // The module the documentation theme's sidebar is imported from, when it is one of the project's.
    std::optional<ImportedModule> sidebar_module;
    bool has_mdx { false };
    // "starlight", "brevin", "tessaline", "custom" or "unknown".
    std::string theme_family { "unknown" };
    std::optional<std::string> default_locale;
    std::vector<std::string> entry_route_prefixes;
    std::uint32_t astro_page_count { 0 };
    std::optional<bool> prefix_default_locale;

    bool operator==(LearnProjectReport const&) const = default;
};

// Keys collections, routes, contentConfig, contentConfigSource, astroConfigSource, astroConfigPath,
// sidebarModule, hasMdx, themeFamily, defaultLocale, entryRoutePrefixes, astroPageCount, prefixDefaultLocale;
// an absent value is null.
void to_json(nlohmann::json&, LearnProjectReport const&);

// The configuration texts handed on whole are those strictly smaller than this.
inline constexpr std::uintmax_t config_source_limit = 512'000;

// The report for the site at `project_root`. Fails only with the open-project gate's message for `vault`
// or `project_root`; everything it cannot read is left out of the report.
std::expected<LearnProjectReport, std::string> learn_project(std::filesystem::path const& vault,
    std::filesystem::path const& project_root);

// The note counts of a folder tree (the `name` stays empty). Dot folders and `skipped_folders` are not
// entered, nor links onto an ancestor or out of the open project.
LearnedCollection count_collection_notes(std::filesystem::path const& folder);

// Whether the folder tree holds a file with the extension "mdx" in any ASCII case, walked like
// `count_collection_notes`.
bool has_mdx_file(std::filesystem::path const& folder);

// The whole text of a configuration file strictly smaller than `config_source_limit` bytes; nothing for a
// larger, unreadable, non-regular or non-UTF-8 file. The size is looked up before anything is read.
std::optional<std::string> read_config_source(std::filesystem::path const& path);

}
