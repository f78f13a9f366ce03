/*
 * Finds the project module that supplies the sidebar by following one name through the
 * configuration text: from the theme call's options to the `sidebar` property, on to the import
 * that binds the name, and then to a file on disk. It scans text and does not run the script. A
 * step that finds nothing ends the search with an empty result.
 */
#include "astro/sidebar_module.hpp"

#include "astro/learn_project.hpp"
#include "astro/scanners.hpp"

#include <nlohmann/json.hpp>

namespace velk::astro {

namespace {

constexpr std::string_view theme_call = "starlight";

// The options object of the first `starlight({ ... })` call, without its braces.
std::optional<std::string_view> theme_options(std::string_view text)
{
    // The word also stands where nothing is called, as in an import. Such places, and calls whose
    // first argument is not an object literal, are passed over.
    for (auto const at : find_word(text, theme_call)) {
        auto i = skip_ascii_space(text, at + theme_call.size());
        if (i >= text.size() || text[i] != '(')
            continue;
        i = skip_ascii_space(text, i + 1);
        if (i < text.size() && text[i] == '{')
            return find_brace_block(text, i);
    }
    return std::nullopt;
}

}

void to_json(nlohmann::json& out, ImportedModule const& module)
{
    out = nlohmann::json::object();
    out["name"] = module.name;
    out["path"] = module.path;
    out["source"] = module.source;
}

std::optional<ImportedModule> starlight_sidebar_module(std::string_view config_text, std::filesystem::path const& config_folder,
    std::filesystem::path const& root, std::vector<PathAlias> const& aliases)
{
    // Comments go first so that a commented-out call or import cannot match.
    auto const script = strip_comments(config_text);
    auto const options = theme_options(script);
    auto const value = options ? object_property(*options, "sidebar") : std::nullopt;
    if (!value || !is_js_identifier(trim(*value)))
        return std::nullopt;
    auto const name = trim(*value);
    for (auto const& binding : import_bindings(script)) {
        if (binding.local != name)
            continue;
        if (binding.imported == "*")
            return std::nullopt;
        // The first import that binds the name decides: if its module cannot be resolved or read,
        // no later one is tried.
        auto const file = resolve_import(binding.module, config_folder, root, aliases);
        auto source = file ? read_config_source(*file) : std::nullopt;
        if (!source)
            return std::nullopt;
        return ImportedModule { binding.imported, *file, std::move(*source) };
    }
    return std::nullopt;
}

}
