#pragma once

#include "astro/module_resolution.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Traits of a site that project learning reports beside its collections: the theme family it is built
// on and its i18n settings.
namespace velk::astro {

// "starlight" when the Astro configuration (its first 512,000 bytes) or `package.json` (its first 262,144
// bytes) names Starlight; otherwise read from the site configuration's text: "brevin" or "tessaline" for
// the two theme families whose settings carry "[CONFIG:" markers, told apart by their marker names,
// "custom" for a site with its own `siteConfig`, else "unknown". A site configuration that is missing,
// not UTF-8 or not smaller than 512,000 bytes counts as unreadable: "unknown".
std::string detect_theme_family(std::filesystem::path const& project_root);

// The `defaultLocale` of the first `i18n: {...}` object of an Astro configuration's text that evaluates to
// a string; constants and imports are followed as the configuration evaluator allows.
std::optional<std::string> i18n_default_locale(std::string_view config_text, std::filesystem::path const& project_root,
    std::vector<PathAlias> const& aliases);

// The `routing.prefixDefaultLocale` of the first `i18n: {...}` object that evaluates to a boolean.
std::optional<bool> i18n_prefix_default(std::string_view config_text, std::filesystem::path const& project_root,
    std::vector<PathAlias> const& aliases);

}
