#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The detected theme of a site and where its releases are published.
namespace velk::theme_update {

// Releases published on a theme release host: `host` is a host name with an optional port, no scheme, no path.
struct HostSource {
    std::string host;
    std::string product;
    bool operator==(HostSource const&) const = default;
};

// Releases published on GitHub: `repo` is "owner/name".
struct GitHubSource {
    std::string repo;
    bool operator==(GitHubSource const&) const = default;
};

using Source = std::variant<HostSource, GitHubSource>;

struct Theme {
    std::string id;
    // The name every message about the theme uses.
    std::string name;
    // The version the site carries now.
    std::string version;
    // "choice", "manifest", "update script" or "package name".
    std::string found_by;
    // Path patterns that belong to the site's owner (`is_under` form); never sent to the interface.
    std::vector<std::string> user;
    Source source;
    bool operator==(Theme const&) const = default;
};

// {"kind": "host", "host", "product"} or {"kind": "github", "repo"}.
void to_json(nlohmann::json& json, Source const& source);
// {"id", "name", "source", "version", "foundBy"}, in that order; the user paths stay in the core.
void to_json(nlohmann::json& json, Theme const& theme);

// One theme the program knows by name.
struct BuiltinTheme {
    std::string_view id;
    std::string_view name;
    std::vector<std::string_view> user;
    Source source;
};

// Brevin, Vintor (both on the built-in release host, read when called so tests can move it) and Tessaline
// (GitHub), in that order.
std::vector<BuiltinTheme> builtin_themes();

// `paths` (or "src/content" when it is empty) followed by the five paths every site keeps; nothing is
// merged, so a repeated pattern stays repeated.
std::vector<std::string> with_site_always(std::vector<std::string> paths);

// The theme of a built-in row for the site at `root`: its version read the row's way (the VERSION file first
// for Tessaline), `user` when not empty, else the row's own paths, then `with_site_always`.
Theme theme_from_builtin(BuiltinTheme const& row, std::filesystem::path const& root, nlohmann::json const& package,
    std::string found_by, std::vector<std::string> user);

}
