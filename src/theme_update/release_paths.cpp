/*
 * Decides by text comparison which release paths an update leaves alone, and works out the
 * prefixes that turn other paths into site paths. unzip first asks for the archive's shared top
 * folder, strips it, and only then puts each path to the two filters, so these expect
 * "/"-separated paths already relative to the site. Only site_relative looks at the disk; the rest
 * work on the strings they are given.
 */
#include "theme_update/release_paths.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>

namespace velk::theme_update {

namespace {

constexpr std::array<std::string_view, 8> never_touched_first = { "node_modules", ".git", ".astro", ".netlify", ".vercel",
    "dist", ".claude", "_worktrees" };
constexpr std::array<std::string_view, 2> never_touched_any = { ".velk", ".obsidian" };

// Folder and last part split at the last "/"; no "/" gives no folder.
std::pair<std::optional<std::string_view>, std::string_view> split_last(std::string_view path)
{
    auto const slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return { std::nullopt, path };
    return { path.substr(0, slash), path.substr(slash + 1) };
}

bool matches(std::string_view path, std::string_view pattern)
{
    pattern = text::trim_unicode_space(pattern);
    while (pattern.ends_with("/**"))
        pattern.remove_suffix(3);
    while (pattern.ends_with('/'))
        pattern.remove_suffix(1);
    if (pattern.empty())
        return false;
    if (pattern.ends_with('*')) {
        pattern.remove_suffix(1);
        // ".env*" has no folder and the prefix ".env", so ".env.local" matches while "config/.env"
        // does not, its folder being "config".
        auto const [pattern_folder, prefix] = split_last(pattern);
        auto const [path_folder, name] = split_last(path);
        return pattern_folder == path_folder && name.starts_with(prefix);
    }
    // The "/" must follow the pattern directly: "src/content" covers "src/content/a.md" but not
    // "src/contents/a.md".
    return path == pattern || (path.starts_with(pattern) && path.size() > pattern.size() && path[pattern.size()] == '/');
}

}

bool in_never_touched_dir(std::string_view path)
{
    auto const first = path.substr(0, path.find('/'));
    if (std::ranges::find(never_touched_first, first) != never_touched_first.end())
        return true;
    // Walks every part, the last one included, so "notes/.obsidian/app.json" is caught at its
    // second part. A path ending in "/" yields one empty last part, which equals no listed name.
    for (std::size_t start = 0; start <= path.size();) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (std::ranges::find(never_touched_any, path.substr(start, end - start)) != never_touched_any.end())
            return true;
        start = end + 1;
    }
    return false;
}

bool is_under(std::string_view path, std::vector<std::string> const& patterns)
{
    return std::ranges::any_of(patterns, [&](std::string const& pattern) { return matches(path, pattern); });
}

std::string archive_top_folder(std::vector<std::string> const& names)
{
    std::optional<std::string_view> top;
    bool any = false;
    for (auto const& name : names) {
        if (name.ends_with('/'))
            continue;
        // One file at the archive's top level means there is no shared folder, whatever the other
        // names say.
        auto const slash = name.find('/');
        if (slash == std::string::npos)
            return {};
        auto const first = std::string_view(name).substr(0, slash);
        if (top && *top != first)
            return {};
        top = first;
        any = true;
    }
    return any ? std::string(*top) + "/" : std::string {};
}

std::optional<std::string> site_relative(std::optional<std::filesystem::path> const& folder,
    std::filesystem::path const& root)
{
    if (!folder)
        return std::nullopt;
    std::error_code error;
    auto const canonical_folder = std::filesystem::canonical(*folder, error);
    if (error)
        return std::nullopt;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return std::nullopt;
    auto const& folder_text = canonical_folder.native();
    auto const& root_text = canonical_root.native();
    // The added "/" keeps "/srv/site2" from counting as inside "/srv/site". Both paths are
    // canonical by now, so links and ".." are already resolved.
    auto const root_with_slash = root_text.ends_with('/') ? root_text : root_text + "/";
    if (!folder_text.starts_with(root_with_slash) || folder_text.size() == root_with_slash.size())
        return std::nullopt;
    // A backslash is a name character here, never a separator, so it stays.
    return text::lossy_utf8(std::string_view(folder_text).substr(root_with_slash.size()));
}

}
