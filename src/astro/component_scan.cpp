/*
 * Finds UI component files under a folder and describes each one from its source text. A scan
 * resolves the folder inside the open project and walks it recursively. For each admitted file it
 * takes the cached result if the modification time matches, or else reads and parses the file and
 * stores the outcome. Parsing splits by extension into an Astro and a React branch, and both
 * prefer a declared props type to destructured props. The cache and the read counter are shared by
 * the whole process; the cache's mutex is held for a lookup or a store, not while a file is read.
 */
#include "astro/component_scan.hpp"

#include "astro/name_order.hpp"
#include "astro/scanners.hpp"
#include "files/file_bytes.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/file_kinds.hpp"
#include "vault/scope.hpp"
#include "vault/walk_guard.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

// A file that gave no component is remembered too, so an unchanged rescan reads no file at all.
struct CachedComponent {
    // The time the file had when it was looked up. Any other time, older or newer, makes the entry
    // a miss, so putting back an older copy of a file also leads to a read.
    std::uint64_t modified_ms;
    std::optional<ComponentInfo> info;
};

// Every component file read in this process, by full path. It only grows: a file that disappears keeps
// its entry, but the walk no longer meets it.
struct ComponentCache {
    std::mutex mutex;
    std::map<std::string, CachedComponent, std::less<>> entries;
};

// C++ runs the initialisation of a local static once even when several threads arrive together, so
// the mutex inside needs no further setup.
ComponentCache& component_cache()
{
    static ComponentCache cache;
    return cache;
}

std::atomic<std::uint64_t> reads { 0 };

// Whole milliseconds, the remainder cut off: 12 s and 345,678,901 ns give 12,345. A time before
// the epoch gives 0, because a negative count cast to unsigned would become a huge one.
std::uint64_t milliseconds(timespec const& time)
{
    if (time.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(time.tv_sec) * 1000 + static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

// The first alias in list order whose target fits replaces that part of the path: with "@/" for
// "src/", "src/ui/Card.tsx" becomes "@/ui/Card.tsx" and then "@/ui/Card".
std::string import_path(fs::path const& path, fs::path const& root, std::vector<PathAlias> const& aliases)
{
    // Compares path text without following links, so `path` and `root` must be spelled from the
    // same base. A path outside the root leaves `rel` empty.
    auto const relative = path.lexically_relative(root);
    std::string rel;
    if (!relative.empty() && *relative.begin() != "..")
        rel = text::lossy_utf8(relative.generic_string());
    std::string result = rel;
    for (auto const& alias : aliases) {
        if (alias.alias == "*" || !rel.starts_with(alias.target))
            continue;
        // A target without a final slash has to equal the whole path, so "src/ui" does not claim
        // "src/uikit/A.astro".
        if (alias.target.ends_with('/') || rel == alias.target) {
            result = alias.alias + rel.substr(alias.target.size());
            break;
        }
    }
    for (std::string_view const ending : { ".tsx", ".jsx" }) {
        if (result.ends_with(ending)) {
            result.resize(result.size() - ending.size());
            break;
        }
    }
    return result;
}

// The props of `const { a, b = 1 } = Astro.props` in an ".astro" script.
std::vector<PropInfo> astro_props_destructuring(std::string_view script)
{
    auto const props_at = script.find("Astro.props");
    if (props_at == std::string_view::npos || props_at == 0)
        return {};
    // The nearest "=" to the left is the assignment; the one in a default such as `b = 1` lies
    // further back.
    auto const equals = script.rfind('=', props_at - 1);
    if (equals == std::string_view::npos)
        return {};
    auto before = script.substr(0, equals);
    while (!before.empty() && is_ascii_space(before.back()))
        before.remove_suffix(1);
    if (!before.ends_with('}'))
        return {};
    auto const close = before.size() - 1;
    std::size_t depth = 0;
    // Goes back from the closing brace and counts depth, so braces inside a default stay part of
    // the pattern: in `{ a, b = { x: 1 } }` the inner "{" lowers the depth from 2 to 1 and the
    // outer one to 0. The first step meets `close` itself, so the depth is at least 1 before it is
    // lowered.
    for (auto i = close + 1; i-- > 0;) {
        if (before[i] == '}')
            ++depth;
        else if (before[i] == '{' && --depth == 0)
            return destructured_props(before.substr(i + 1, close - i - 1));
    }
    return {};
}

// The props a React component destructures in its parameter list: `function X({ a, b })`,
// `= ({ a }) =>` and the like, the first form that gives any.
std::vector<PropInfo> react_props_destructuring(std::string_view text)
{
    for (std::string_view const opener : { "function ", "=> (", "= (" }) {
        auto const at = text.find(opener);
        if (at == std::string_view::npos)
            continue;
        auto const parameters = text.find("({", at);
        if (parameters == std::string_view::npos)
            continue;
        if (auto const block = find_brace_block(text, parameters + 1)) {
            auto props = destructured_props(*block);
            if (!props.empty())
                return props;
        }
    }
    return {};
}

// `component.name` must be set beforehand, as the search for the props type goes by it. Without a
// pair of "---" fences the script stays empty and the whole text counts as the body.
void scan_astro(std::string_view text, ComponentInfo& component)
{
    std::string_view script;
    std::string_view body = text;
    if (auto const open = text.find("---"); open != std::string_view::npos) {
        if (auto const close = text.find("\n---", open + 3); close != std::string_view::npos) {
            script = text.substr(open + 3, close - open - 3);
            body = text.substr(close + 4);
        }
    }
    // Looked for in the body alone, so a "<slot" in a script string does not count.
    component.accepts_children = body.find("<slot") != std::string_view::npos;
    auto props = find_props_type(script, component.name);
    component.props = props ? std::move(*props) : astro_props_destructuring(script);
    component.framework = "astro";
}

void scan_react(std::string_view text, ComponentInfo& component)
{
    component.accepts_children = text.find("PropsWithChildren") != std::string_view::npos;
    auto props = find_props_type(text, component.name);
    component.props = props ? std::move(*props) : react_props_destructuring(text);
    // A declared "children" prop is nested content rather than an attribute, so it leaves the list
    // and sets the flag instead.
    if (std::erase_if(component.props, [](PropInfo const& prop) { return prop.name == "children"; }) > 0)
        component.accepts_children = true;
    component.framework = "react";
}

// The outer optional says whether a valid entry exists, the inner one whether that file gave a
// component. The result is a copy made under the lock, so the caller may change it freely.
std::optional<std::optional<ComponentInfo>> cached(std::string const& key, std::uint64_t modified_ms)
{
    auto& cache = component_cache();
    std::scoped_lock lock(cache.mutex);
    auto const found = cache.entries.find(key);
    if (found == cache.entries.end() || found->second.modified_ms != modified_ms)
        return std::nullopt;
    return found->second.info;
}

// Replaces an entry with an older time. Two threads that miss on the same file both read it, and
// the later store stays.
void remember(std::string const& key, std::uint64_t modified_ms, std::optional<ComponentInfo> const& info)
{
    auto& cache = component_cache();
    std::scoped_lock lock(cache.mutex);
    cache.entries.insert_or_assign(key, CachedComponent { modified_ms, info });
}

bool is_component_extension(fs::path const& path)
{
    auto const extension = vault::lower_extension(path.filename().native());
    return extension == "astro" || extension == "tsx" || extension == "jsx";
}

void walk(fs::path const& dir, std::size_t depth, fs::path const& root, std::vector<PathAlias> const& aliases,
    vault::WalkGuard& guard, std::vector<ComponentInfo>& out)
{
    std::error_code error;
    fs::directory_iterator it(dir, error);
    if (error)
        return;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return;
        auto const& path = it->path();
        auto const name = text::lossy_utf8(path.filename().native());
        if (name.starts_with('.'))
            continue;
        std::error_code kind_error;
        if (it->is_directory(kind_error)) {
            // The name is tested before the guard is asked, so skipped folders do not reach it.
            // The `continue` covers refused folders too, which keeps a folder named "x.tsx" from
            // being taken for a file.
            if (!vault::is_note_walk_skipped_dir(name) && guard.enter_folder(path, depth))
                walk(path, depth + 1, root, aliases, guard, out);
            continue;
        }
        if (!is_component_extension(path) || !guard.admits_file(path))
            continue;
        // The file a link leads to is what gets read, so its size and time are the ones that count.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
            || static_cast<std::uintmax_t>(info.st_size) > component_size_cap)
            continue;
        auto const modified_ms = milliseconds(info.st_mtim);
        // Three outcomes: no entry, so the file is read; an entry with a component, which is
        // reused; an entry without one, which passes both branches and adds nothing.
        auto component = cached(path.native(), modified_ms);
        if (component && *component) {
            // The import path follows today's aliases: a tsconfig.json edit changes no component's time.
            (*component)->import_path = import_path(path, root, aliases);
        } else if (!component) {
            // The time was taken before the read. If the file is changed in between, the entry
            // carries the earlier time and the next scan sees a mismatch and reads again.
            component = scan_tsx(path, root, aliases, modified_ms);
            remember(path.native(), modified_ms, *component);
        }
        if (*component)
            out.push_back(std::move(**component));
    }
}

}

void to_json(nlohmann::json& out, ComponentInfo const& component)
{
    out = nlohmann::json::object();
    out["name"] = component.name;
    out["filePath"] = component.file_path;
    out["importPath"] = component.import_path;
    out["framework"] = component.framework;
    out["props"] = component.props;
    out["acceptsChildren"] = component.accepts_children;
    out["modifiedMs"] = component.modified_ms;
}

std::uint64_t component_reads()
{
    return reads.load();
}

// Leaves the cache alone; the walk stores the result. Any extension other than "astro" is parsed
// as React, so callers filter by extension first.
std::optional<ComponentInfo> scan_tsx(fs::path const& path, fs::path const& root, std::vector<PathAlias> const& aliases,
    std::uint64_t modified_ms)
{
    auto const extension = vault::lower_extension(path.filename().native());
    // Counted before the outcome is known, so a failed read counts as well.
    reads.fetch_add(1);
    // Capped by what is read, not by a size looked up earlier: the file may have grown since.
    auto const bytes = files::read_file_bytes(path, component_size_cap);
    if (!bytes || !text::is_valid_utf8(*bytes))
        return std::nullopt;
    auto const stem = path.stem().native();
    if (!text::is_valid_utf8(stem))
        return std::nullopt;
    ComponentInfo component;
    component.name = pascal_case(stem);
    if (component.name.empty())
        return std::nullopt;
    if (extension == "astro")
        scan_astro(*bytes, component);
    else
        scan_react(*bytes, component);
    component.file_path = text::lossy_utf8(path.native());
    component.import_path = import_path(path, root, aliases);
    component.modified_ms = modified_ms;
    return component;
}

void collect_components(fs::path const& dir, fs::path const& root, std::vector<PathAlias> const& aliases,
    std::vector<ComponentInfo>& out)
{
    // One guard serves the whole recursion, so what it knows of the tree carries over from folder
    // to folder.
    vault::WalkGuard guard(dir);
    walk(dir, 0, root, aliases, guard, out);
}

std::expected<std::vector<ComponentInfo>, std::string> scan_components(fs::path const& project_root,
    std::optional<std::string> const& components_dir)
{
    auto const root = VELK_TRY(vault::resolve_in_project(project_root));
    auto const wanted = components_dir ? text::trim_unicode_space(*components_dir) : std::string_view {};
    fs::path folder = root / "src" / "components";
    if (!wanted.empty()) {
        auto joined = vault::join_relative(root, wanted);
        if (!joined)
            return std::unexpected("invalid components directory");
        folder = std::move(*joined);
    }
    std::vector<ComponentInfo> components;
    std::error_code error;
    // Links are resolved so that the project check applies to the real location. The walk below
    // still starts from the unresolved `folder`, which keeps its paths under `root` as
    // `import_path` needs.
    auto const canonical = fs::canonical(folder, error);
    if (error || !fs::is_directory(canonical, error) || !vault::is_in_project(canonical))
        return components;
    collect_components(folder, root, read_tsconfig_aliases(root), components);
    sort_by_lower_name(components, [](ComponentInfo const& component) -> std::string const& { return component.name; });
    return components;
}

}
