#pragma once

#include "astro/module_resolution.hpp"
#include "astro/scanners.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Text detectors over a page's script and template: whether the page renders one collection entry, and
// which collections its code asks for. They never run the page and never fail; an unreadable or
// unresolvable component is passed over.
namespace velk::astro {

// The page renders a single entry: it calls `render(`, names `Content` in its script, or writes a
// `<Content` tag or `x.Content` in its text.
bool renders_entry(std::string_view script, std::string_view text);

// Some `<name` tag in `text` (not a longer tag name) passes `{...Astro.props}` on.
bool spreads_props(std::string_view text, std::string_view name);

// The page hands all its props to a default-imported `.astro` component whose own script and text
// render an entry. The component's imports are not followed.
bool renders_through_component(std::vector<ImportBinding> const& bindings, std::string_view text,
    std::filesystem::path const& folder, std::filesystem::path const& root, std::vector<PathAlias> const& aliases);

// The collection names passed to `getCollection` in `text`, as a literal or through a variable whose
// initial or default value is a literal; first seen first, no repeats.
std::vector<std::string> collection_calls(std::string_view text);

}
