/*
 * Builds the report on a project's collections, routes, theme, locales and configuration sources.
 * learn_project checks both folders against the project gate, then works in a fixed order: the
 * collections come first because their names feed the route search, and the routes come before the
 * theme step, which may add one. Counting and the MDX search share walk_notes, a recursive walk
 * that a WalkGuard limits and a visitor can stop. The configuration facts are derived last, from
 * the source text stored in the report.
 */
#include "astro/learn_project.hpp"

#include "astro/name_order.hpp"
#include "astro/scanners.hpp"
#include "astro/site_traits.hpp"
#include "files/file_bytes.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/file_kinds.hpp"
#include "vault/scope.hpp"
#include "vault/walk_guard.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velk::astro {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Folders of `src/content` that are never collections.
constexpr std::array<std::string_view, 6> not_collection_folders { ".obsidian", "_bases", "bases", "home", "_home",
    "node_modules" };
// Where a site without `src/content` keeps its posts.
constexpr std::array<std::string_view, 2> default_collection_folders { "posts", "blog" };

// Without an exception: a path that is missing or cannot be examined is simply no folder.
bool is_folder(fs::path const& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

// A walk starts only in a folder inside the open project: a collection folder that is a link to elsewhere
// is no part of the site.
bool starts_inside_project(fs::path const& folder)
{
    std::error_code error;
    auto const canonical = fs::canonical(folder, error);
    return !error && (!vault::current_scope() || vault::is_in_project(canonical));
}

// Hidden folders and the shared skip list are left out at any depth. The folder where a walk
// starts is not tested, only those below it.
bool is_walked_folder(std::string_view name)
{
    return !name.starts_with('.') && std::ranges::find(skipped_folders, name) == skipped_folders.end();
}

// Calls `visit(path)` for every entry of the tree at `folder` that is not a folder, and enters the
// folders a collection walk may enter; `visit` answers whether to go on.
template<typename Visit>
bool walk_notes(fs::path const& folder, std::size_t depth, vault::WalkGuard& guard, Visit& visit)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // True means "go on", so an unreadable folder is passed over and its siblings are still
    // visited. False is kept for a visitor that has seen enough, and it travels up through every
    // level.
    if (error)
        return true;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return true;
        auto const& path = it->path();
        auto const name = text::lossy_utf8(path.filename().native());
        std::error_code kind_error;
        if (it->is_directory(kind_error)) {
            // The guard is asked only about folders whose name is allowed, and the same guard goes
            // down the recursion so that it sees the whole walk. The last test runs the walk below
            // and is false only when the visitor stopped it.
            if (is_walked_folder(name) && guard.enter_folder(path, depth) && !walk_notes(path, depth + 1, guard, visit))
                return false;
            continue;
        }
        if (!visit(path))
            return false;
    }
    return true;
}

// An empty optional becomes JSON null. The test is for presence and not for the value, so an
// optional holding false is written as false.
json nullable(auto const& value)
{
    return value ? json(*value) : json(nullptr);
}

// Lists the direct subfolders of `content` as collections with a name and zero counts, sorted by
// lower-cased name. Files lying loose in `content` belong to no collection. A folder that cannot
// be opened, or that leads out of the project, gives an empty list.
std::vector<LearnedCollection> content_collections(fs::path const& content)
{
    std::vector<LearnedCollection> collections;
    if (!starts_inside_project(content))
        return collections;
    vault::WalkGuard guard(content);
    std::error_code error;
    fs::directory_iterator it(content, error);
    if (error)
        return collections;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return {};
        auto name = text::lossy_utf8(it->path().filename().native());
        std::error_code kind_error;
        // The guard comes last, so folders already ruled out by type or name are not presented to
        // it.
        if (!it->is_directory(kind_error) || name.starts_with('.')
            || std::ranges::find(not_collection_folders, name) != not_collection_folders.end()
            || !guard.enter_folder(it->path(), 0))
            continue;
        // The counts are taken after sorting, so only the listing is made here.
        LearnedCollection collection;
        collection.name = std::move(name);
        collections.push_back(std::move(collection));
    }
    sort_by_lower_name(collections, [](LearnedCollection const& collection) -> std::string const& { return collection.name; });
    return collections;
}

}

void to_json(json& out, LearnedCollection const& collection)
{
    out = json::object();
    out["name"] = collection.name;
    out["folderNotes"] = collection.folder_notes;
    out["fileNotes"] = collection.file_notes;
    out["mdxCount"] = collection.mdx_count;
    out["mdCount"] = collection.md_count;
}

// Missing facts are written as null and not left out, so the keys are the same for every report.
// The collections are converted through the to_json above, which nlohmann::json finds by argument
// type.
void to_json(json& out, LearnProjectReport const& report)
{
    out = json::object();
    out["collections"] = report.collections;
    out["routes"] = report.routes;
    out["contentConfig"] = nullable(report.content_config);
    out["contentConfigSource"] = nullable(report.content_config_source);
    out["astroConfigSource"] = nullable(report.astro_config_source);
    out["astroConfigPath"] = nullable(report.astro_config_path);
    out["sidebarModule"] = nullable(report.sidebar_module);
    out["hasMdx"] = report.has_mdx;
    out["themeFamily"] = report.theme_family;
    out["defaultLocale"] = nullable(report.default_locale);
    out["entryRoutePrefixes"] = report.entry_route_prefixes;
    out["astroPageCount"] = report.astro_page_count;
    out["prefixDefaultLocale"] = nullable(report.prefix_default_locale);
}

// Each .md or .mdx file raises two counters, one for its format and one for its role, so both
// pairs have the same sum. "guide/index.mdx" adds to mdx_count and folder_notes, "guide/setup.md"
// to md_count and file_notes. The name is left empty for the caller to fill in.
LearnedCollection count_collection_notes(fs::path const& folder)
{
    LearnedCollection counts;
    auto visit = [&](fs::path const& path) {
        auto const extension = vault::lower_extension(path.filename().native());
        if (extension != "md" && extension != "mdx")
            return true;
        ++(extension == "md" ? counts.md_count : counts.mdx_count);
        // Lower-casing makes "Index.md" a folder note too. An index file directly in the
        // collection folder counts the same way.
        auto const name = text::ascii_lower(path.filename().native());
        ++(name == "index.md" || name == "index.mdx" ? counts.folder_notes : counts.file_notes);
        return true;
    };
    if (!starts_inside_project(folder))
        return counts;
    vault::WalkGuard guard(folder);
    walk_notes(folder, 0, guard, visit);
    return counts;
}

bool has_mdx_file(fs::path const& folder)
{
    bool found = false;
    // `found` is overwritten by each file, which is sound because the walk stops at the first
    // .mdx: a later file cannot reset it to false.
    auto visit = [&](fs::path const& path) {
        found = vault::lower_extension(path.filename().native()) == "mdx";
        return !found;
    };
    if (!starts_inside_project(folder))
        return false;
    vault::WalkGuard guard(folder);
    walk_notes(folder, 0, guard, visit);
    return found;
}

// Gives the text or nothing. The UTF-8 check matters because the text ends up in a JSON report,
// and nlohmann::json by default throws when it dumps a string that is not valid UTF-8. The limit
// less one keeps the read below config_source_limit.
std::optional<std::string> read_config_source(fs::path const& path)
{
    auto bytes = files::read_file_bytes(path, config_source_limit - 1);
    if (!bytes || !text::is_valid_utf8(*bytes))
        return std::nullopt;
    return std::move(*bytes);
}

std::expected<LearnProjectReport, std::string> learn_project(fs::path const& vault, fs::path const& project_root)
{
    (void)VELK_TRY(vault::resolve_in_project(vault));
    auto const root = VELK_TRY(vault::resolve_in_project(project_root));
    LearnProjectReport report;

    auto const content = root / "src" / "content";
    // Two layouts. Without src/content the posts and blog folders under src/pages stand in as
    // collections, and has_mdx comes from their counts. With it, the subfolders are the
    // collections.
    if (!is_folder(content)) {
        for (auto const name : default_collection_folders) {
            auto const folder = root / "src" / "pages" / name;
            if (!is_folder(folder))
                continue;
            auto counts = count_collection_notes(folder);
            if (counts.folder_notes + counts.file_notes == 0)
                continue;
            counts.name = std::string(name);
            report.has_mdx = report.has_mdx || counts.mdx_count > 0;
            report.collections.push_back(std::move(counts));
        }
    } else {
        // Searched over the whole content folder and not summed from the counts, so an .mdx file
        // outside the listed collections is noticed as well.
        report.has_mdx = has_mdx_file(content);
        report.collections = content_collections(content);
        for (auto& collection : report.collections) {
            // count_collection_notes returns a fresh object without a name, so the name is taken
            // out before the assignment and put back after it. The list is already sorted and
            // keeps its order.
            auto name = std::move(collection.name);
            collection = count_collection_notes(content / name);
            collection.name = std::move(name);
        }
    }
    std::vector<std::string> names;
    for (auto const& collection : report.collections)
        names.push_back(collection.name);

    // Read once and shared by the route search and the configuration lookups below.
    auto const aliases = read_tsconfig_aliases(root);
    auto learned = learn_routes(root, names, aliases);
    report.routes = std::move(learned.routes);
    report.entry_route_prefixes = std::move(learned.entry_route_prefixes);
    report.astro_page_count = learned.astro_page_count;

    report.content_config = first_existing_file(root, content_config_candidates);
    // The path is reported even when the source cannot be used, in which case only the source is
    // null.
    if (report.content_config)
        report.content_config_source = read_config_source(*report.content_config);

    report.theme_family = detect_theme_family(root);
    bool const has_docs_route = std::ranges::any_of(report.routes,
        [](LearnedRoute const& route) { return route.collection == "docs" && route.url_prefix == "/"; });
    // Starlight serves its docs collection through a route of its own, so no page file in the
    // project reveals it. The check above keeps the entry from being added twice when the search
    // already found docs at "/".
    if (report.theme_family == "starlight" && !has_docs_route)
        report.routes.push_back(LearnedRoute { .collection = "docs", .url_prefix = "/" });

    report.astro_config_path = first_existing_file(root, astro_config_candidates);
    if (report.astro_config_path)
        report.astro_config_source = read_config_source(*report.astro_config_path);
    // These three facts need the text of the configuration; without it they keep their initial
    // state.
    if (report.astro_config_source) {
        report.default_locale = i18n_default_locale(*report.astro_config_source, root, aliases);
        report.prefix_default_locale = i18n_prefix_default(*report.astro_config_source, root, aliases);
        // The configuration's own folder is handed over beside the root, because relative imports
        // start from the file that contains them.
        report.sidebar_module = starlight_sidebar_module(*report.astro_config_source,
            fs::path(*report.astro_config_path).parent_path(), root, aliases);
    }
    return report;
}

}
