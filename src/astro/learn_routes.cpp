/*
 * Turns the `.astro` files under `src/pages` into URL routes by reading their paths and their
 * script text. `learn_routes` drives the work: it lists the pages in a fixed order, takes the URL
 * shape from each path through `entry_route`, then finds the collection and the entry rules in the
 * page's script and its helpers. Candidates gather in one list, where pages with the same
 * collection, prefix and locale form merge into the first one. Only after the last page is seen
 * can the list be filtered, because a later page may show that a collection has a real entry page.
 */
#include "astro/learn_routes.hpp"

#include "astro/page_detectors.hpp"
#include "astro/page_helpers.hpp"
#include "astro/route_fields.hpp"
#include "astro/scanners.hpp"
#include "files/read_text.hpp"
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

bool is_folder(fs::path const& path)
{
    // The `error_code` overload makes a missing or unreadable path answer false instead of
    // throwing, which keeps `learn_routes` free of failures here.
    std::error_code error;
    return fs::is_directory(path, error);
}

// Only regular files are pages: a FIFO named like one would block the read that follows.
bool is_page_file(fs::path const& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Walks depth first and carries one guard through the whole recursion. `depth` counts the folders
// below the start and stops the recursion at `max_walk_depth`.
void collect_pages(fs::path const& folder, std::size_t depth, vault::WalkGuard& guard, std::vector<fs::path>& list)
{
    if (depth >= vault::max_walk_depth)
        return;
    auto entries = vault::read_dir_entries(folder.native());
    // Sorting fixes the order of pages whatever order the file system lists them in.
    // `learn_routes` keeps the details of the first page of a route, so without this the result
    // could differ between machines.
    std::ranges::sort(entries, {}, &vault::DirEntry::name);
    for (auto const& entry : entries) {
        if (entry.name.starts_with('.') || entry.name.starts_with('_'))
            continue;
        auto const path = folder / entry.name;
        // A link is reported as a link, not as what it points to, so `is_folder` follows it to
        // tell a linked folder from a linked page.
        if (entry.type == vault::EntryType::Folder || (entry.type == vault::EntryType::Link && is_folder(path))) {
            if (!is_skipped_folder(entry.name) && guard.enter_folder(path, depth))
                collect_pages(path, depth + 1, guard, list);
        } else if (text::ascii_lower(entry.name).ends_with(".astro") && is_page_file(path)
            && guard.admits_file(path)) {
            list.push_back(path);
        }
    }
}

bool is_locale_param(std::string_view name)
{
    return std::ranges::find(locale_param_names, name) != locale_param_names.end();
}

std::optional<std::string> first_of(std::vector<std::string> const& names)
{
    return names.empty() ? std::nullopt : std::optional<std::string>(names.front());
}

// Declarations the page uses count for more than the module as a whole: `module_collection` serves
// only when there are no declaration texts. Distinct names are gathered in order of appearance,
// and the helper is asked to choose only between two or more. If it cannot choose, or there is
// just one name, the first call found wins.
std::optional<std::string> helper_collection(Helper const& helper)
{
    if (helper.declaration_texts.empty())
        return helper.module_collection;
    std::vector<std::string> names;
    for (auto const& text : helper.declaration_texts)
        for (auto& name : collection_calls(text))
            if (std::ranges::find(names, name) == names.end())
                names.push_back(std::move(name));
    if (names.size() >= 2)
        if (auto picked = helper.collection(names))
            return picked;
    for (auto const& text : helper.declaration_texts)
        if (auto first = first_of(collection_calls(text)))
            return first;
    return std::nullopt;
}

// What a page is gathered with: a route and whether some page behind it renders a single entry.
struct Gathered {
    LearnedRoute route;
    bool renders;
};

// The page's collection: the one its route script asks for, else (for a page that renders an entry)
// its helpers', else the one its whole script asks for, else the one its URL prefix names.
std::optional<std::string> page_collection(std::string_view route_script, std::string_view script, bool renders,
    std::vector<Helper> const& helpers, std::string_view url_prefix, bool at_top,
    std::vector<std::string> const& collection_names)
{
    if (auto name = first_of(collection_calls(route_script)))
        return name;
    if (renders)
        for (auto const& helper : helpers)
            if (auto name = helper_collection(helper))
                return name;
    if (auto name = first_of(collection_calls(script)))
        return name;
    // The prefix must not be empty, since its last character is cut off. "/docs/guides/" becomes
    // "/docs/guides" and then "guides"; "/" becomes empty and names no collection.
    auto folder = url_prefix.substr(0, url_prefix.size() - 1);
    folder = folder.substr(folder.rfind('/') + 1);
    if (!folder.empty() && std::ranges::find(collection_names, folder) != collection_names.end())
        return std::string(folder);
    // A page directly in `src/pages` has no folder to name its collection, so a collection called
    // "pages" is the last resort.
    if (at_top && std::ranges::find(collection_names, "pages") != collection_names.end())
        return "pages";
    return std::nullopt;
}

// These three values are the identity of a route; differences in the other fields do not make a
// second one. Returns `end()` when there is no match.
std::vector<Gathered>::iterator find_route(std::vector<Gathered>& gathered, std::string_view collection,
    std::string_view prefix, bool locale_prefixed)
{
    return std::ranges::find_if(gathered, [&](Gathered const& g) {
        return g.route.collection == collection && g.route.url_prefix == prefix
            && g.route.locale_prefixed == locale_prefixed;
    });
}

}

bool is_skipped_folder(std::string_view name)
{
    // `skipped_folders` is written in lower case, so lowering the name is enough to match
    // "Node_Modules" as well.
    return name.starts_with('.') || std::ranges::find(skipped_folders, text::ascii_lower(name)) != skipped_folders.end();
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
    // The size test rejects "[]". A segment such as "[a]-[b]" also starts and ends with brackets,
    // and is turned down by the search for inner ones.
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
    // "[...slug]" gives "slug", while "[...]" gives an empty string, which still counts as a rest
    // parameter.
    return std::string(inner.substr(3));
}

void astro_pages(fs::path const& folder, std::vector<fs::path>& list)
{
    vault::WalkGuard guard(folder);
    collect_pages(folder, 0, guard, list);
}

// Works on the path alone. For "[lang]/docs/[...slug].astro" the locale parameter is "lang", the
// prefix "/docs/" and the entry parameter "slug". A page with a fixed last segment, such as
// "about.astro", gives nothing.
std::optional<EntryRoute> entry_route(fs::path const& pages_folder, fs::path const& page_path)
{
    std::vector<std::string> segments;
    for (auto const& part : page_path.lexically_relative(pages_folder))
        if (part != "." && part != ".." && !part.empty())
            segments.push_back(text::lossy_utf8(part.native()));
    if (segments.empty() || !text::ascii_lower(segments.back()).ends_with(".astro"))
        return std::nullopt;
    // Six is the length of ".astro", which the test above has already found at the end in some
    // letter case.
    auto const stem = segments.back().substr(0, segments.back().size() - 6);
    segments.pop_back();
    // An index page stands for its folder, so "[slug]/index.astro" is treated like "[slug].astro".
    if (text::ascii_lower(stem) != "index")
        segments.push_back(stem);
    if (segments.empty() || !is_bracket_segment(segments.back()))
        return std::nullopt;
    // This has to be a copy: the next line destroys the element, and `param` below is a view into
    // this string.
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
        // Rest folders may match nothing and a leading locale is recorded separately, so neither
        // belongs in the fixed prefix. Any other parameter, as in "[user]/[slug].astro", leaves no
        // fixed prefix, and the page is given up.
        if (rest_param_name(segment) || (index == 0 && route.locale_param))
            continue;
        if (segment.contains('['))
            return std::nullopt;
        prefix.push_back(segment);
    }
    std::string_view param = std::string_view(entry_segment).substr(1, entry_segment.size() - 2);
    while (param.starts_with("..."))
        param.remove_prefix(3);
    // "[lang].astro" is a home page per locale, not an entry's page.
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
    LearnedRoutes learned;
    auto const pages_folder = project_root / "src" / "pages";
    if (!is_folder(pages_folder))
        return learned;
    std::vector<fs::path> pages;
    astro_pages(pages_folder, pages);
    // Counted before any filtering, so static and unreadable pages are included.
    learned.astro_page_count = static_cast<std::uint32_t>(pages.size());

    std::vector<Gathered> gathered;
    for (auto const& page : pages) {
        auto const entry = entry_route(pages_folder, page);
        if (!entry)
            continue;
        auto const text = files::read_file_capped(page.native(), module_read_cap);
        if (!text)
            continue;
        auto const script = astro_frontmatter(page, *text);
        auto const folder = page.parent_path();
        // A paginated page lists entries; it never renders one.
        if (!find_word(script, "paginate").empty())
            continue;
        auto const static_paths = declares(script, "getStaticPaths");
        // Without a `getStaticPaths` declaration the whole script stands in for it. This is only a
        // view, so `static_paths` and `script` must outlive its uses below.
        std::string_view const route_script = static_paths ? *static_paths : std::string_view(script);
        bool const renders = renders_entry(script, *text)
            || renders_through_component(import_bindings(script), *text, folder, project_root, aliases);
        // A page that groups entries by a value (a tag page) is not an entry's page.
        if (!renders && static_paths && static_paths->contains("new Set("))
            continue;
        // Recorded before the collection is looked for, so a page whose collection stays unknown
        // still contributes its prefix.
        if (std::ranges::find(learned.entry_route_prefixes, entry->url_prefix) == learned.entry_route_prefixes.end())
            learned.entry_route_prefixes.push_back(entry->url_prefix);

        auto const helpers = page_helpers(route_script, script, folder, project_root, aliases);
        auto collection = page_collection(route_script, script, renders, helpers, entry->url_prefix,
            folder == pages_folder, collection_names);
        if (!collection)
            continue;
        bool const locale_prefixed = entry->locale_param.has_value();
        auto const same = find_route(gathered, *collection, entry->url_prefix, locale_prefixed);
        if (same != gathered.end()) {
            // The first page's fields stay as they are; a later page can only add that the route
            // renders an entry.
            same->renders = same->renders || renders;
            continue;
        }

        LearnedRoute route;
        route.collection = std::move(*collection);
        route.url_prefix = entry->url_prefix;
        route.locale_prefixed = locale_prefixed;
        // At most one of the two parameters is set, because `entry_route` takes a locale parameter
        // only from a folder without "...".
        route.locale_field = locale_field(route_script, entry->rest_param ? entry->rest_param : entry->locale_param);
        // Holds views into `helpers` and the script, so both must stay unchanged while it is in
        // use.
        std::vector<std::string_view> texts { route_script };
        for (auto const& helper : helpers)
            texts.insert(texts.end(), helper.declaration_texts.begin(), helper.declaration_texts.end());
        route.not_page_prefixes = not_page_prefixes(texts);
        route.index_name = index_name(route_script);
        route.keeps_folders = params_use_file_path(route_script);
        route.slug_field = slug_field(route_script, entry->entry_param);
        route.dropped_prefix
            = dropped_prefix(route_script, entry->entry_param, script, folder, project_root, aliases);
        // Copied, not moved, because `route` may be altered below for a second entry. Growing the
        // vector can invalidate `same`, which must not be used after this.
        gathered.push_back({ route, renders });

        // A page under `[...lang]` serves both the unprefixed and the locale-prefixed addresses.
        if (!route.locale_field && entry->rest_param && is_locale_param(*entry->rest_param)
            && find_route(gathered, route.collection, route.url_prefix, true) == gathered.end()) {
            // For "[...lang]/docs/[slug].astro" with no locale field this adds a twin of "/docs/"
            // that differs in its locale flag and has no dropped prefix.
            route.locale_prefixed = true;
            route.dropped_prefix.reset();
            gathered.push_back({ std::move(route), renders });
        }
    }

    // Where some page renders a collection's entries, its other routes (list-like pages) are not entry
    // routes.
    std::vector<std::string> rendered;
    // Needs a pass of its own, since a rendering page may come after the list page it rules out.
    // If "blog" renders at "/blog/" but not at "/archive/", only "/blog/" is kept; if neither
    // renders, both are.
    for (auto const& g : gathered)
        if (g.renders)
            rendered.push_back(g.route.collection);
    for (auto& g : gathered)
        if (g.renders || std::ranges::find(rendered, g.route.collection) == rendered.end())
            learned.routes.push_back(std::move(g.route));
    return learned;
}

}
