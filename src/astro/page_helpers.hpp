#pragma once

#include "astro/module_resolution.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The functions a page's `getStaticPaths` imports from the site's own modules and calls, with the source
// text of each, so that the collection a page serves and the filters it applies can be read even when
// the page never calls `getCollection` itself. Re-exports are followed two hops, calls within a module
// four levels; nothing here fails.
namespace velk::astro {

// One imported function a page calls.
struct Helper {
    // The name the function is declared under in its module; for a default export, the page's name for it.
    std::string name;
    // The function's declaration block, then those of the functions it calls in the same module.
    std::vector<std::string> declaration_texts;
    // When no declaration was found: the one collection the module's script asks for, if exactly one.
    std::optional<std::string> module_collection;

    // Of at least two candidate collections, the one whose name appears earliest in the helper's name
    // (ASCII case ignored; the earlier candidate on a tie): "blog" for `getBlogPosts` among "posts" and
    // "blog". Nothing when none appears.
    std::optional<std::string> collection(std::vector<std::string> const& candidates) const;

    bool operator==(Helper const&) const = default;
};

// A module's comment-stripped script and the name a wanted function is declared under in it.
struct HelperModule {
    std::string script;
    std::string name;

    bool operator==(HelperModule const&) const = default;
};

// The helpers of a page, in the order `route_helpers` gives: each called name that an import of the page
// brings in (a namespace import through `ns.name(`), resolved to a readable module of the site.
std::vector<Helper> page_helpers(std::string_view route_script, std::string_view script,
    std::filesystem::path const& folder, std::filesystem::path const& root, std::vector<PathAlias> const& aliases);

// The names called in `text` (`f(` or `obj.f(`, keywords left out), first seen first, no repeats.
std::vector<std::string> called_names(std::string_view text);

// Every bare call of `name` in `text` is a whole statement (optionally awaited), and there is one.
bool standalone_call(std::string_view text, std::string_view name);

// The names with those whose result the route script uses before those it only calls for their effect.
std::vector<std::string> route_helpers(std::string_view route_script, std::vector<std::string> names);

// The declaration block of `name` in `module` ("default" follows `export default name;`), then, depth
// first and each once, the blocks of the functions it calls in the module, up to four levels down.
std::vector<std::string> declaration_texts(std::string_view module, std::string_view name);

// The module that declares `name`, starting at the file `path` with `text` and following its re-exports
// (`export { a as name } from`, `export * from`) at most two hops. `depth` is 0 for the first file.
std::optional<HelperModule> find_helper_module(std::filesystem::path const& path, std::string_view text,
    std::string_view name, std::filesystem::path const& root, std::vector<PathAlias> const& aliases, int depth);

}
