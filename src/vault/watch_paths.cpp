/*
 * Decides from the names in a path whether a change there is reported. Each name below the root
 * can hide the path, so a hidden folder also hides what lies in it, while the scratch file test
 * looks only at the last name and only when the entry is a file.
 */
#include "vault/watch_paths.hpp"

#include "vault/path_key.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace velk::vault {

namespace {

bool equal_ascii_ci(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool ends_with_ci(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && equal_ascii_ci(text.substr(text.size() - end.size()), end);
}

constexpr std::array<std::string_view, 10> skipped_folders { "node_modules", "dist", "target", ".git", ".astro",
    ".vscode", ".idea", ".netlify", ".vercel", ".wrangler" };

bool hides(std::string_view segment)
{
    if (segment.size() >= 2 && segment.front() == '.')
        return true;
    return std::ranges::any_of(skipped_folders, [&](std::string_view name) { return equal_ascii_ci(segment, name); });
}

// Names editors and office programs use for backups, swap files and write probes.
bool is_scratch_file(std::string_view name)
{
    for (std::string_view end : { "~", ".tmp", ".swp", ".swx", ".crswap" }) {
        if (ends_with_ci(name, end))
            return true;
    }
    if (name.starts_with(".~") || name.starts_with("~$"))
        return true;
    return name.size() == 4 && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

}

bool is_watched_path(std::string_view root_key, std::filesystem::path const& path, EntryType type)
{
    auto key = path_key(path);
    std::string_view rest = key;
    // A path that is not within the root keeps its whole key, so all its names are tested.
    if (is_within(rest, root_key))
        rest.remove_prefix(root_key.size());
    bool first = true;
    std::string_view last;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Cutting off the root can leave a leading slash and so an empty segment; it is skipped
        // before `first` is cleared, or ".velk" would no longer count as the first name.
        if (segment.empty() || segment == ".")
            continue;
        // With this, ".velk/a.md" is reported but "notes/.velk/a.md" is not.
        bool site_folder = first && equal_ascii_ci(segment, ".velk");
        first = false;
        if (!site_folder && hides(segment))
            return false;
        last = segment;
    }
    return type == EntryType::Folder || last.empty() || !is_scratch_file(last);
}

}
