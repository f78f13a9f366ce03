#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The site's configuration files and the theme settings marked in them with a "[CONFIG:KEY]" comment.
// A marked setting is a line `name: value` whose value is a bool, number or quoted string literal; it
// stands on the marker's own line before the `//` comment holding the marker ("inline"), or on the
// first of the next three lines that is neither blank nor a `//` line ("above"). Lines are cut at LF
// only, so a CR stays part of its line.
namespace velk::astro {

struct SiteConfigPaths {
    std::optional<std::string> site_config;
    std::optional<std::string> astro_config;
    std::optional<std::string> content_config;
    bool has_config_markers { false };
};

void to_json(nlohmann::json&, SiteConfigPaths const&);

// A literal as a marked setting holds it.
struct ConfigValue {
    // "bool", "string" or "number".
    std::string value_kind;
    // The literal as written for bool and number; the content with escapes resolved for a string.
    std::string value;
    // "none", "single" or "double".
    std::string quote_style;

    bool operator==(ConfigValue const&) const = default;
};

// One marked setting as read.
struct ConfigField {
    std::string key;
    ConfigValue value;
    // "inline" or "above".
    std::string placement;

    bool operator==(ConfigField const&) const = default;
};

void to_json(nlohmann::json&, ConfigField const&);

// The site, Astro and content configuration files of the project. `config_file_rel`, relative to the
// vault, names the site configuration when it is a file inside the root; otherwise the usual
// candidates are tried. Fails only with the open-project gate's message.
std::expected<SiteConfigPaths, std::string> resolve_site_configs(std::filesystem::path const& vault,
    std::filesystem::path const& project_root, std::optional<std::string> const& config_file_rel);

// The marked settings of a site configuration file, each key once, in order of first appearance with the
// value of its last occurrence. "site config not found" for a path outside the project or not a file.
std::expected<std::vector<ConfigField>, std::string> scan_site_config(std::filesystem::path const& path);

// The marker grammar, shared with patching and theme updates.
std::vector<std::string_view> split_lines(std::string_view text);
std::optional<std::string> config_marker_key(std::string_view line);
std::optional<std::size_t> line_comment_start(std::string_view line);
std::optional<ConfigValue> parse_config_value_line(std::string_view line);
std::optional<ConfigValue> classify_config_value(std::string_view text);
bool is_number_literal(std::string_view text);
bool has_inline_value(std::string_view line, std::string_view key);
std::optional<std::size_t> next_value_line(std::vector<std::string_view> const& lines, std::size_t from);
std::vector<ConfigField> collect_config_fields(std::string_view text);

}
