#pragma once

#include "astro/module_resolution.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Detectors that read, from a page's route script (its `getStaticPaths` block, or its whole script), how
// an entry becomes the page's URL parameter and which entries get no page. Each recognises a few written
// forms; any other form leaves its field empty. None fails.
namespace velk::astro {

// Some whole-word occurrence of `name` is directly preceded by ".data.".
bool reads_data_field(std::string_view text, std::string_view name);

// The frontmatter field holding an entry's locale, for a page whose locale parameter is `candidate`:
// the candidate when the script reads it from `.data.`, else the first locale name it reads.
std::optional<std::string> locale_field(std::string_view route_script, std::optional<std::string> const& candidate);

// The value text a `params: { ... }` object gives `param`, a local `const`/`let`/`var` followed to its
// initializer.
std::optional<std::string> params_entry_value(std::string_view route_script, std::string_view param);

// Some `params: { ... }` object names `filePath`, so an entry's folders stay in its URL.
bool params_use_file_path(std::string_view route_script);

// The frontmatter field the page takes its entry parameter from (`post.data.slug ?? post.id`).
std::optional<std::string> slug_field(std::string_view route_script, std::string_view param);

// The id prefixes of entries the texts leave out (`!post.id.startsWith("x/")`, `post.id.match(/^(?!x)/)`),
// first seen first, no repeats.
std::vector<std::string> not_page_prefixes(std::vector<std::string_view> const& texts);

// The last path part the page removes from entry ids (`post.id.replace("/index", "")` gives "index").
std::optional<std::string> index_name(std::string_view route_script);

// The leading part, ending with "/", that the page removes from an entry's id before using it as its
// parameter: a plain string, a `/^x\//` literal or a `new RegExp(`^${lang}/`)` whose interpolations
// evaluate in the page's script.
std::optional<std::string> dropped_prefix(std::string_view route_script, std::string_view param,
    std::string_view page_script, std::filesystem::path const& page_folder, std::filesystem::path const& root,
    std::vector<PathAlias> const& aliases);

}
