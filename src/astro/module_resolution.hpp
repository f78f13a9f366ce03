#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finding the file an import specifier names, as the site's build would, without running any tool.
// Only files inside the project resolve: packages, built-in modules and anything a specifier or a link
// reaches outside the project root resolve to nothing.
namespace velk::astro {

// The most of an imported module, JSON file, settings file or configuration that any reader follows.
inline constexpr std::size_t module_read_cap = 512'000;

// One path alias of `tsconfig.json`. An `alias` ending with "/" is a prefix alias (from a "/*" key) and
// its `target` ends with "/"; "*" stands for `baseUrl` (target empty for the root itself, else a folder
// followed by "/"); any other alias matches only a specifier equal to it. Targets are relative to the
// project root.
struct PathAlias {
    std::string alias;
    std::string target;

    bool operator==(PathAlias const&) const = default;
};

// The aliases of the root's `tsconfig.json` (`compilerOptions.baseUrl` and `paths`), longest target
// first, equal lengths in the order baseUrl, then the `paths` keys in ascending byte order. The file is
// read as TypeScript reads it: line and block comments and trailing commas are allowed. "extends" is not
// followed. An absent or unreadable file gives none.
std::vector<PathAlias> read_tsconfig_aliases(std::filesystem::path const& root);

// `text` (JSON with comments and trailing commas) as strict JSON: comments and the commas before a
// closing bracket turned into spaces, strings left alone.
std::string jsonc_to_json(std::string_view text);

// The full path of the existing regular file that `specifier`, imported from a file in `from_folder`,
// names: relative ("./", "../"), through an alias, root-absolute ("/src/x") or through `baseUrl`; tried
// as written, with ".js"/".mjs"/".jsx" swapped for their TypeScript forms, with each import extension
// appended, then as a folder's index file. Nothing when it names no such file inside `root`, lexically
// and, through links, canonically.
std::optional<std::string> resolve_import(std::string_view specifier, std::filesystem::path const& from_folder,
    std::filesystem::path const& root, std::vector<PathAlias> const& aliases);

// `path` with "." components dropped and each ".." removing the component before it (never above the
// root), from the text alone.
std::filesystem::path normalize_lexically(std::filesystem::path const& path);

}
