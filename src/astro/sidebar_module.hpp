#pragma once

#include "astro/module_resolution.hpp"

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::astro {

// A module of the project that the Astro configuration takes a value from.
struct ImportedModule {
    // The name the module exports the value under ("default" for its default export).
    std::string name;
    std::string path;
    // The module's whole text, read as configuration sources are.
    std::string source;

    bool operator==(ImportedModule const&) const = default;
};

// Keys name, path, source.
void to_json(nlohmann::json&, ImportedModule const&);

// The module the documentation theme's sidebar comes from when the options of the configuration's first
// `starlight(` call give `sidebar` as a name imported from a module of the project (`import { sidebar } from
// './astro.sidebar'`): resolved from `config_folder` as the site's build would, read whole when it is smaller
// than `config_source_limit`. One step only: a value the module itself imports is not followed. Nothing
// when the sidebar is written in place, declared in the configuration, imported from a package or a whole
// namespace, or the module cannot be read.
std::optional<ImportedModule> starlight_sidebar_module(std::string_view config_text, std::filesystem::path const& config_folder,
    std::filesystem::path const& root, std::vector<PathAlias> const& aliases);

}
