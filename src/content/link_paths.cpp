/*
 * Turns vault paths into site routes and relative link paths, and splices edits into a text.
 * Routes and relative links both start from the same split into non-empty segments; a route then
 * slugs each segment, while a relative link compares two segment lists and escapes spaces at the
 * end. The functions share no state and return new strings, and the edit splicer stands apart from
 * the path helpers.
 */
#include "content/link_paths.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>

namespace velk::content {

namespace {

// Empty segments are dropped, so "a//b/" gives "a" and "b". The views point into `path` and must
// not outlive its text.
std::vector<std::string_view> segments_of(std::string_view path)
{
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

}

std::string github_slug(std::string_view text)
{
    std::string slug;
    text::for_each_code_point(text::unicode_lower(text), [&](char32_t c, std::string_view bytes) {
        if (c == ' ')
            slug += '-';
        else if (c == '-' || c == '_' || text::is_alphanumeric(c))
            slug += bytes;
    });
    return slug;
}

std::string site_path_for(std::string_view rel_path, bool trailing_slash)
{
    auto const dot = rel_path.rfind('.');
    // The dot has to lie in the last segment: "v1.2/notes" keeps its whole text, "v1.2/notes.md"
    // loses ".md".
    if (dot != std::string_view::npos && dot != 0 && rel_path.find('/', dot) == std::string_view::npos)
        rel_path = rel_path.substr(0, dot);
    std::string joined;
    bool first = true;
    for (auto segment : segments_of(rel_path)) {
        if (!first)
            joined += '/';
        first = false;
        joined += github_slug(segment);
    }
    if (joined.ends_with("/index"))
        joined.resize(joined.size() - 6);
    auto route = "/" + joined;
    if (trailing_slash)
        route += '/';
    return route;
}

std::string relative_url(std::string_view from_folder, std::string_view to_path)
{
    auto const from = segments_of(from_folder);
    auto const to = segments_of(to_path);
    // The last segment of `to` is the file name and is kept out of the common part, so the link
    // still names the file. From "a/b" to "a/c/n.md" one folder is shared, giving "../c/n.md". The
    // empty case avoids wrapping below zero.
    auto const limit = std::min(to.empty() ? 0 : to.size() - 1, from.size());
    std::size_t common = 0;
    while (common < limit && from[common] == to[common])
        ++common;
    std::string url;
    auto add = [&](std::string_view part) {
        if (!url.empty())
            url += '/';
        url += part;
    };
    for (auto i = common; i < from.size(); ++i)
        add("..");
    for (auto i = common; i < to.size(); ++i)
        add(to[i]);
    return replace_all(url, ' ', "%20");
}

std::string replace_all(std::string_view text, char character, std::string_view with)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == character)
            out += with;
        else
            out += c;
    }
    return out;
}

std::string apply_replacements(std::string_view text, std::vector<Replacement> replacements)
{
    // At one start an insertion (start equal to end) sorts before a replacement, and edits with
    // equal ranges keep the order they were given in.
    std::ranges::stable_sort(replacements, [](Replacement const& a, Replacement const& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t cursor = 0;
    for (auto const& replacement : replacements) {
        // Offsets and `cursor` both count in the original text, so earlier edits shift nothing. An
        // edit starting exactly at `cursor` still applies: [0, 2) and [2, 4) both go in.
        if (replacement.end > text.size() || replacement.start < cursor || replacement.start > replacement.end)
            continue;
        out.append(text.substr(cursor, replacement.start - cursor));
        out.append(replacement.text);
        cursor = replacement.end;
    }
    out.append(text.substr(cursor));
    return out;
}

}
