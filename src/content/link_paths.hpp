#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of link rewriting: routes, slugs, relative link paths and splicing edits into a text.
namespace velk::content {

// The GitHub-style slug of a heading or path segment: lower-cased (full Unicode), a space becomes "-",
// "-", "_" and every letter and number of any script stay, everything else goes. Runs are not collapsed.
std::string github_slug(std::string_view text);

// The site route a vault-relative note path stands for: the extension cut, each segment slugged, a final
// "/index" dropped, "/" in front and, with `trailing_slash`, one at the end.
std::string site_path_for(std::string_view rel_path, bool trailing_slash);

// The link path from the vault-relative folder `from_folder` to the vault-relative `to_path`: ".." for each
// folder to leave, then the rest of the path, spaces written "%20". Never begins with "./".
std::string relative_url(std::string_view from_folder, std::string_view to_path);

// `text` with every `character` replaced by `with`; byte for byte, so only pass an ASCII character.
std::string replace_all(std::string_view text, char character, std::string_view with);

// One pending edit: the bytes [start, end) of a text and what takes their place.
struct Replacement {
    std::size_t start { 0 };
    std::size_t end { 0 };
    std::string text;
};

// The text with the edits applied in (start, end) order; an edit that overlaps one already applied, runs
// past the text or ends before it starts is left out.
std::string apply_replacements(std::string_view text, std::vector<Replacement> replacements);

}
