/*
 * Works out what kind of site a project is by searching its files as text, and reads two i18n
 * settings out of an Astro configuration. detect_theme_family goes from the strongest sign to the
 * weakest and stops at the first match. The two i18n functions share first_i18n_value, which finds
 * the object in the text, and differ in the path they ask for and the JSON type they accept.
 */
#include "astro/site_traits.hpp"

#include "astro/config_eval.hpp"
#include "astro/learn_project.hpp"
#include "astro/scanners.hpp"
#include "files/read_text.hpp"

#include <nlohmann/json.hpp>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t package_json_cap = 262'144;

bool contains(std::string_view text, std::string_view needle)
{
    return text.find(needle) != std::string_view::npos;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles)
{
    return std::ranges::any_of(needles, [&](std::string_view needle) { return contains(text, needle); });
}

// The first value at `path` inside an `i18n: {...}` object of the configuration that `accept` takes.
template<typename Accept>
std::optional<nlohmann::json> first_i18n_value(std::string_view config_text, fs::path const& root,
    std::vector<PathAlias> const& aliases, std::vector<std::string> const& path, Accept accept)
{
    // `text` and `module` are views into this copy, so it must stay alive until the loop has
    // ended.
    auto const stripped = strip_comments(config_text);
    std::string_view const text = stripped;
    ModuleText const module { text, root };
    EvalContext const context { root, aliases };
    for (auto const at : find_word(text, "i18n")) {
        // Four is the length of "i18n". In `i18n : {` this skip reaches the colon and the next one
        // the brace; `i18n.routing` fails at the colon and `i18n: settings` at the brace, and the
        // search moves on to the next occurrence.
        auto i = skip_ascii_space(text, at + 4);
        if (i >= text.size() || text[i] != ':')
            continue;
        i = skip_ascii_space(text, i + 1);
        if (i >= text.size() || text[i] != '{')
            continue;
        auto const inner = find_brace_block(text, i);
        if (!inner)
            continue;
        auto const object = "{" + std::string(*inner) + "}";
        // A value of the wrong type does not end the search: a later i18n object may still hold
        // one that `accept` takes.
        if (auto value = config_walk(object, path, module, context, 0); value && accept(*value))
            return value;
    }
    return std::nullopt;
}

}

std::string detect_theme_family(fs::path const& root)
{
    if (auto const config = first_existing_file(root, astro_config_candidates)) {
        if (auto const text = files::read_file_capped(*config, module_read_cap);
            text && contains_any(*text, { "starlight(", "@astrojs/starlight" }))
            return "starlight";
    }
    if (auto const text = files::read_file_capped((root / "package.json").string(), package_json_cap);
        text && contains(*text, "@astrojs/starlight"))
        return "starlight";
    auto const site_config = first_existing_file(root, site_config_candidates);
    auto const text = site_config ? read_config_source(*site_config) : std::nullopt;
    if (!text)
        return "unknown";
    bool const marked = contains(*text, "[CONFIG:");
    // Neither "FONTS_SOURCE" nor "FONT_SOURCE" contains the other, so the two lists do not match
    // each other's names. A text with names from both is "brevin", as that list is tried first.
    if (marked && contains_any(*text, { "FONTS_SOURCE", "CONFIG_BLOCK", "ROUTES_POSTS_BASE" }))
        return "brevin";
    if (marked && contains_any(*text, { "FONT_SOURCE", "SITE_LANGUAGE", "OPTIONAL_CONTENT_TYPES" }))
        return "tessaline";
    // A marked text that matched neither list also gets here, so it can still be "custom".
    if (contains(*text, "siteConfig"))
        return "custom";
    return "unknown";
}

std::optional<std::string> i18n_default_locale(std::string_view config_text, fs::path const& root,
    std::vector<PathAlias> const& aliases)
{
    auto const value = first_i18n_value(config_text, root, aliases, { "defaultLocale" },
        [](nlohmann::json const& json) { return json.is_string(); });
    return value ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::optional<bool> i18n_prefix_default(std::string_view config_text, fs::path const& root,
    std::vector<PathAlias> const& aliases)
{
    auto const value = first_i18n_value(config_text, root, aliases, { "routing", "prefixDefaultLocale" },
        [](nlohmann::json const& json) { return json.is_boolean(); });
    return value ? std::optional(value->get<bool>()) : std::nullopt;
}

}
