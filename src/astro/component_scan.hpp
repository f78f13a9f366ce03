#pragma once

#include "astro/component_props.hpp"
#include "astro/module_resolution.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// The site's own UI components (".astro", and React ".tsx"/".jsx"), read from source text so the editor
// can offer them for MDX notes with their props and the import to add. Each file's result is kept in a
// process-wide cache keyed by its path and modification time, so a rescan reads only the files that
// changed.
namespace velk::astro {

// The largest component file that is read; a larger one is left out.
inline constexpr std::uintmax_t component_size_cap = 262'144;

struct ComponentInfo {
    // The file stem in PascalCase.
    std::string name;
    // The full path, invalid UTF-8 replaced.
    std::string file_path;
    // The specifier an MDX note imports it with: through a path alias, else relative to the project root;
    // ".tsx" and ".jsx" dropped, ".astro" kept.
    std::string import_path;
    // "astro" or "react".
    std::string framework;
    std::vector<PropInfo> props;
    bool accepts_children { false };
    // Milliseconds since the Unix epoch; 0 when unknown or earlier.
    std::uint64_t modified_ms { 0 };

    bool operator==(ComponentInfo const&) const = default;
};

void to_json(nlohmann::json&, ComponentInfo const&);

// The components under `components_dir` (relative to the project root; absent or blank: "src/components"),
// sorted by lower-cased name, equal names in walk order. A missing folder, or one that leads out of the
// open project, gives an empty list. Fails with the open-project gate's message, or "invalid components
// directory" for a `components_dir` that is not a relative path of plain names.
std::expected<std::vector<ComponentInfo>, std::string> scan_components(std::filesystem::path const& project_root,
    std::optional<std::string> const& components_dir);

// Appends the components of the folder tree `dir` to `out`, in walk order, through the cache. Dot folders
// and build folders are not entered, nor links onto an ancestor or out of the open project; files over
// `component_size_cap` and files that are not regular are left out.
void collect_components(std::filesystem::path const& dir, std::filesystem::path const& root,
    std::vector<PathAlias> const& aliases, std::vector<ComponentInfo>& out);

// The component in one file, read afresh (at most `component_size_cap` bytes); nothing when the file
// cannot be read, is larger, is not UTF-8 or its stem gives no name.
std::optional<ComponentInfo> scan_tsx(std::filesystem::path const& path, std::filesystem::path const& root,
    std::vector<PathAlias> const& aliases, std::uint64_t modified_ms);

// How many component files `scan_tsx` has read in this process. Tests use it to see that the cache spares
// unchanged files.
std::uint64_t component_reads();

}
