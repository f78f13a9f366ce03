#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::theme_update {

// The release's package.json text with the site's own "dependencies" and "devDependencies" written in: an
// entry whose name the release does not know in any of its four dependency sections, and the base release
// did not ship either (a dependency the theme dropped is not brought back). Only the two rewritten section
// objects change; the rest keeps the release's formatting. The texts use LF line ends. Also gives the names
// carried, section by section in name order. Never fails: what cannot be carried soundly is left out.
std::pair<std::string, std::vector<std::string>> carry_dependencies(std::string_view site,
    std::optional<std::string_view> base, std::string_view release);

}
