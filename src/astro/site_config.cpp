/*
 * Locates a project's configuration files and reads the settings marked in the site configuration,
 * working line by line without a script parser. `scan_site_config` checks and reads the file;
 * `collect_config_fields` then cuts it into lines and pairs a marker's key with a value on the
 * same line or shortly below. `parse_config_value_line` isolates that value and
 * `classify_config_value` gives its kind and decoded content. The line helpers keep no state, and
 * the lines are views into the caller's text, which must outlive them.
 */
#include "astro/site_config.hpp"

#include "astro/scanners.hpp"
#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

namespace velk::astro {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool is_ascii_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Compares whole path components, so `/work/site2` is not within `/work/site`; a path equal to the
// root counts as within. Links and `..` are not resolved here, so both paths must be resolved
// beforehand.
bool within(fs::path const& path, fs::path const& root)
{
    auto [root_end, path_at] = std::ranges::mismatch(root, path);
    return root_end == root.end();
}

}

void to_json(json& out, SiteConfigPaths const& paths)
{
    auto const optional = [](std::optional<std::string> const& text) { return text ? json(*text) : json(nullptr); };
    out = json::object();
    out["siteConfig"] = optional(paths.site_config);
    out["astroConfig"] = optional(paths.astro_config);
    out["contentConfig"] = optional(paths.content_config);
    out["hasConfigMarkers"] = paths.has_config_markers;
}

void to_json(json& out, ConfigField const& field)
{
    out = json::object();
    out["key"] = field.key;
    out["valueKind"] = field.value.value_kind;
    out["value"] = field.value.value;
    out["quoteStyle"] = field.value.quote_style;
    out["placement"] = field.placement;
}

// What follows the last LF is a line too, even when empty: a text of `a`, LF, `b`, LF gives three
// lines, the last one empty, and an empty text gives one. Joining the lines with LF therefore
// restores the text exactly.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        auto const end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Looks only at the first `[CONFIG:` of the line. `[CONFIG:SITE_TITLE]` gives `SITE_TITLE`; an
// empty key, or one with anything but ASCII letters, digits and underscores, gives nothing.
std::optional<std::string> config_marker_key(std::string_view line)
{
    auto const open = line.find("[CONFIG:");
    if (open == std::string_view::npos)
        return std::nullopt;
    auto const key_start = open + 8;
    auto const close = line.find(']', key_start);
    if (close == std::string_view::npos)
        return std::nullopt;
    auto const key = line.substr(key_start, close - key_start);
    if (key.empty() || !std::ranges::all_of(key, [](char c) { return is_ascii_alnum(c) || c == '_'; }))
        return std::nullopt;
    return std::string(key);
}

// Keeps track of single and double quotes so that the slashes in `'a//b'` are not taken for a
// comment. The quote state starts afresh with each call, so a string does not carry over from the
// line before.
std::optional<std::size_t> line_comment_start(std::string_view line)
{
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char const c = line[i];
        if (quote) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return i;
        }
    }
    return std::nullopt;
}

// `-1.5`, `.5` and `5.` pass; `1e3`, `1.2.3`, a lone `.` and an empty text do not.
bool is_number_literal(std::string_view text)
{
    if (text.starts_with('+') || text.starts_with('-'))
        text.remove_prefix(1);
    std::size_t digits = 0;
    std::size_t points = 0;
    for (char const c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

std::optional<ConfigValue> classify_config_value(std::string_view raw)
{
    auto const text = trim(raw);
    if (text == "true" || text == "false")
        return ConfigValue { "bool", std::string(text), "none" };
    if (is_number_literal(text))
        return ConfigValue { "number", std::string(text), "none" };
    // The length check keeps a lone quote character from serving as both the opening and the
    // closing one.
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"') || text.back() != text.front())
        return std::nullopt;
    char const quote = text.front();
    auto const inside = text.substr(1, text.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        char const c = inside[i];
        // A bare quote inside means the text is more than one literal, as in `'a' + 'b'`.
        if (c == quote)
            return std::nullopt;
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash in last place escapes the closing quote, so the string has no end on this
        // line.
        if (i + 1 >= inside.size())
            return std::nullopt;
        char const next = inside[++i];
        switch (next) {
        case '"':
        case '\'':
        case '\\': value += next; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        default:
            // An escape not listed above keeps its backslash, so `\d` stays two characters.
            value += '\\';
            value += next;
        }
    }
    return ConfigValue { "string", std::move(value), quote == '"' ? "double" : "single" };
}

// `size: 12, // [CONFIG:SIZE]` loses its comment, is split at the first colon and drops one comma,
// which leaves the number `12`. The comment has to go before the colon is sought, because the
// marker holds a colon of its own.
std::optional<ConfigValue> parse_config_value_line(std::string_view line)
{
    while (line.ends_with('\r'))
        line.remove_suffix(1);
    if (auto const comment = line_comment_start(line))
        line = line.substr(0, *comment);
    line = text::trim_end_unicode_space(line);
    auto const colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto const name = trim(line.substr(0, colon));
    if (name.empty() || !std::ranges::all_of(name, [](char c) {
            return is_ascii_alnum(c) || c == '.' || c == '[' || c == ']' || c == '_';
        }))
        return std::nullopt;
    auto value = text::trim_unicode_space(line.substr(colon + 1));
    if (value.ends_with(',')) {
        value.remove_suffix(1);
        value = text::trim_end_unicode_space(value);
    }
    return classify_config_value(value);
}

bool has_inline_value(std::string_view line, std::string_view key)
{
    auto const comment = line.find("//");
    if (comment == std::string_view::npos)
        return false;
    return line.substr(comment).find("[CONFIG:" + std::string(key) + "]") != std::string_view::npos;
}

// With `from` at 5 this looks at indexes 5, 6 and 7. A blank or comment line uses up one of the
// three places.
std::optional<std::size_t> next_value_line(std::vector<std::string_view> const& lines, std::size_t from)
{
    for (auto i = from; i < lines.size() && i < from + 3; ++i) {
        auto const text = trim(lines[i]);
        if (!text.empty() && !text.starts_with("//"))
            return i;
    }
    return std::nullopt;
}

std::vector<ConfigField> collect_config_fields(std::string_view text)
{
    std::vector<ConfigField> fields;
    auto const lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto key = config_marker_key(lines[i]);
        if (!key)
            continue;
        std::optional<ConfigField> field;
        // A line holding only the marker's comment does not parse as a value, which sends the
        // search to the lines below.
        if (auto const value = parse_config_value_line(lines[i]); value && has_inline_value(lines[i], *key)) {
            field = ConfigField { *key, *value, "inline" };
        } else if (auto const j = next_value_line(lines, i + 1)) {
            if (auto const below = parse_config_value_line(lines[*j]))
                field = ConfigField { *key, *below, "above" };
        }
        if (!field)
            continue;
        // A repeated key replaces the earlier entry whole, placement included, but keeps its
        // position in the list.
        auto const same = std::ranges::find(fields, field->key, &ConfigField::key);
        if (same != fields.end())
            *same = std::move(*field);
        else
            fields.push_back(std::move(*field));
    }
    return fields;
}

std::expected<std::vector<ConfigField>, std::string> scan_site_config(fs::path const& path)
{
    auto const resolved = vault::resolve_in_project(path);
    std::error_code error;
    if (!resolved || !fs::is_regular_file(*resolved, error))
        return std::unexpected("site config not found");
    auto const text = VELK_TRY(files::read_utf8_file(*resolved));
    return collect_config_fields(text);
}

std::expected<SiteConfigPaths, std::string> resolve_site_configs(fs::path const& vault, fs::path const& project_root,
    std::optional<std::string> const& config_file_rel)
{
    auto const vault_folder = VELK_TRY(vault::resolve_in_project(vault));
    auto const root = VELK_TRY(vault::resolve_in_project(project_root));
    SiteConfigPaths paths;
    if (config_file_rel) {
        auto const rel = trim(*config_file_rel);
        if (!rel.empty()) {
            std::error_code error;
            // canonical resolves links and `..` and fails on a missing file, so the root check
            // sees where the file really lies. A choice that fails here is dropped without an
            // error and the candidates below are tried.
            auto const chosen = fs::canonical(vault_folder / fs::path(rel), error);
            if (!error && fs::is_regular_file(chosen, error) && within(chosen, root))
                paths.site_config = text::lossy_utf8(chosen.string());
        }
    }
    if (!paths.site_config)
        paths.site_config = first_existing_file(root, site_config_candidates);
    paths.astro_config = first_existing_file(root, astro_config_candidates);
    paths.content_config = first_existing_file(root, content_config_candidates);
    if (paths.site_config) {
        auto const text = files::read_utf8_file(fs::path(*paths.site_config));
        // Only the marker's opening text is looked for, so true does not promise a readable
        // setting. A file that cannot be read leaves this false.
        paths.has_config_markers = text && text->find("[CONFIG:") != std::string::npos;
    }
    return paths;
}

}
