#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// The user's CSS snippets for the editor (`.velk/snippets/*.css` in the vault) and the site's own
// stylesheets under the project's `src` folder.
namespace velk::content {

struct CssSnippet {
    // The file name without ".css".
    std::string name;
    // Absolute path, lossy text.
    std::string path;
    // The whole file.
    std::string css;
    bool enabled { false };
};

// Keys "name", "path", "css", "enabled".
void to_json(nlohmann::json&, CssSnippet const&);

// Creates `.velk/snippets` in the vault when missing and returns its path. Fails at the project gate or
// with the system's error text.
std::expected<std::string, std::string> snippets_dir(std::filesystem::path const& vault);

// The snippets (files ending exactly ".css" that read as UTF-8) by lower-cased name; `enabled` from
// `overrides`, false for a name it lacks. No folder gives an empty list and creates nothing.
std::expected<std::vector<CssSnippet>, std::string> list_css_snippets(std::filesystem::path const& vault,
    std::map<std::string, bool> const& overrides);

// Up to 40 stylesheets (.css, .scss, .less, .pcss, .postcss in any case) under `<project_root>/src`, six
// folders deep at most, in name order folder by folder; skipped folders and the vault itself are not
// entered, links are not followed. Fails at the project gate for either folder.
std::expected<std::vector<std::string>, std::string> list_stylesheets(std::filesystem::path const& vault,
    std::filesystem::path const& project_root);

}
