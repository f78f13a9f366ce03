#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The project facts the interface keys on, learned from `package.json`, lockfiles, the Astro configuration
// and the site configuration module without running the site.
namespace velk::astro {

// Every field but `has_astro` is text, empty when unknown.
struct ProjectInfo {
    std::string root;
    bool has_astro { true };
    // "pnpm", "npm", "yarn" or "bun"; "pnpm" with an empty source when nothing says.
    std::string package_manager { "pnpm" };
    // "package.json", a lockfile name, or empty.
    std::string package_manager_source;
    // "always", "never", "ignore" (not set) or "unknown" (set to anything else).
    std::string trailing_slash { "unknown" };
    // Empty, or "/" and the path without leading and trailing slashes.
    std::string base;
    // Empty, or an http(s) address without trailing slashes.
    std::string site;
    // "directory", "file" or "preserve".
    std::string build_format { "directory" };
    std::string site_title;
    std::string title_prefix;
    std::string title_suffix;
    std::string title_template;

    bool operator==(ProjectInfo const&) const = default;
};

void to_json(nlohmann::json&, ProjectInfo const&);

// Whether a package manager runs at all (its `--version` probe answers).
using PackageManagerProbe = std::function<bool(std::string_view package_manager)>;

// The facts of the Astro project around `vault` (the folder or one of its five nearest ancestors holding
// an Astro configuration), or nothing when there is none. Fails only with the open-project gate's message.
// `probe` is asked only when several lockfiles exist.
std::expected<std::optional<ProjectInfo>, std::string> detect_project(std::filesystem::path const& vault,
    PackageManagerProbe const& probe);

// The package manager of a project root and where that came from.
std::pair<std::string, std::string> detect_package_manager(std::filesystem::path const& root,
    PackageManagerProbe const& probe);

// The facts read from an Astro configuration's text: trailing slash, base, site and build format.
// `root` is the project root its imports resolve from.
void read_astro_config_facts(std::string_view config_text, std::filesystem::path const& root, ProjectInfo& info);

// How a key of a configuration text is written: a plain string literal (its text as written), present in
// some other form, or absent.
struct LiteralPresent {
    bool operator==(LiteralPresent const&) const = default;
};
using LiteralSetting = std::variant<std::monostate, LiteralPresent, std::string>;
LiteralSetting literal_setting(std::string_view text, std::string_view key);

// The first non-empty string literal among `keys`, else empty.
std::string first_literal_setting(std::string_view text, std::vector<std::string_view> const& keys);

// "/" and the text without leading and trailing slashes; empty for nothing left.
std::string normalize_base_path(std::string_view text);

}
