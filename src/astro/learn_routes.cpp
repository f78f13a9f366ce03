#include "astro/learn_routes.hpp"

#include "text/utf8_text.hpp"
#include "vault/dir_entries.hpp"
#include "vault/walk_guard.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

nlohmann::json optional_text(std::optional<std::string> const& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

bool is_skipped_folder(std::string_view name)
{
    return std::ranges::find(skipped_folders, name) != skipped_folders.end();
}

bool is_folder(fs::path const& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

void collect_pages(fs::path const& folder, std::size_t depth, vault::WalkGuard& guard, std::vector<fs::path>& list)
{
    if (depth >= vault::max_walk_depth)
        return;
    auto entries = vault::read_dir_entries(folder.native());
    std::ranges::sort(entries, {}, &vault::DirEntry::name);
    for (auto const& entry : entries) {
        if (entry.name.starts_with('.') || entry.name.starts_with('_'))
            continue;
        auto const path = folder / entry.name;
        if (entry.type == vault::EntryType::Folder || (entry.type == vault::EntryType::Link && is_folder(path))) {
            if (!is_skipped_folder(entry.name) && guard.enter_folder(path, depth))
                collect_pages(path, depth + 1, guard, list);
        } else if (text::ascii_lower(entry.name).ends_with(".astro") && guard.admits_file(path)) {
            list.push_back(path);
        }
    }
}

bool is_locale_param(std::string_view name)
{
    return std::ranges::find(locale_param_names, name) != locale_param_names.end();
}

}

void to_json(nlohmann::json& out, LearnedRoute const& route)
{
    out = nlohmann::json::object();
    out["collection"] = route.collection;
    out["urlPrefix"] = route.url_prefix;
    out["keepsFolders"] = route.keeps_folders;
    out["slugField"] = optional_text(route.slug_field);
    out["localeField"] = optional_text(route.locale_field);
    out["localePrefixed"] = route.locale_prefixed;
    out["droppedPrefix"] = optional_text(route.dropped_prefix);
    out["notPagePrefixes"] = route.not_page_prefixes;
    out["indexName"] = optional_text(route.index_name);
}

bool is_bracket_segment(std::string_view segment)
{
    if (segment.size() <= 2 || !segment.starts_with('[') || !segment.ends_with(']'))
        return false;
    auto const inner = segment.substr(1, segment.size() - 2);
    return !inner.contains('[') && !inner.contains(']');
}

std::optional<std::string> rest_param_name(std::string_view segment)
{
    if (!is_bracket_segment(segment))
        return std::nullopt;
    auto const inner = segment.substr(1, segment.size() - 2);
    if (!inner.starts_with("..."))
        return std::nullopt;
    return std::string(inner.substr(3));
}

void astro_pages(fs::path const& folder, std::vector<fs::path>& list)
{
    vault::WalkGuard guard(folder);
    collect_pages(folder, 0, guard, list);
}

std::optional<EntryRoute> entry_route(fs::path const& pages_folder, fs::path const& page_path)
{
    std::vector<std::string> segments;
    for (auto const& part : page_path.lexically_relative(pages_folder))
        if (part != "." && part != ".." && !part.empty())
            segments.push_back(text::lossy_utf8(part.native()));
    if (segments.empty() || !text::ascii_lower(segments.back()).ends_with(".astro"))
        return std::nullopt;
    auto const stem = segments.back().substr(0, segments.back().size() - 6);
    segments.pop_back();
    if (text::ascii_lower(stem) != "index")
        segments.push_back(stem);
    if (segments.empty() || !is_bracket_segment(segments.back()))
        return std::nullopt;
    auto const entry_segment = segments.back();
    segments.pop_back();

    EntryRoute route;
    if (!segments.empty()) {
        auto const& first = segments.front();
        route.rest_param = rest_param_name(first);
        if (is_bracket_segment(first)) {
            auto const inner = first.substr(1, first.size() - 2);
            if (!inner.starts_with("...") && is_locale_param(inner))
                route.locale_param = inner;
        }
    }
    std::vector<std::string> prefix;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        auto const& segment = segments[index];
        if (rest_param_name(segment) || (index == 0 && route.locale_param))
            continue;
        if (segment.contains('['))
            return std::nullopt;
        prefix.push_back(segment);
    }
    std::string_view param = std::string_view(entry_segment).substr(1, entry_segment.size() - 2);
    while (param.starts_with("..."))
        param.remove_prefix(3);
    if (is_locale_param(param))
        return std::nullopt;
    route.entry_param = param;
    route.url_prefix = "/";
    for (auto const& segment : prefix)
        route.url_prefix += segment + "/";
    return route;
}

LearnedRoutes learn_routes(fs::path const& project_root, std::vector<std::string> const& collection_names,
    std::vector<PathAlias> const& aliases)
{
    (void)collection_names;
    (void)aliases;
    LearnedRoutes learned;
    auto const pages_folder = project_root / "src" / "pages";
    if (!is_folder(pages_folder))
        return learned;
    std::vector<fs::path> pages;
    astro_pages(pages_folder, pages);
    learned.astro_page_count = static_cast<std::uint32_t>(pages.size());
    return learned;
}

}
