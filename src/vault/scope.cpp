/*
 * Holds the open project in one mutex-guarded slot and decides whether paths belong to it. A path
 * is first made canonical, then its key is compared with the keys of the vault root and the Astro
 * root. resolve_in_project joins those two steps, resolve_vault_target narrows the answer to a
 * vault, and resolve_vault_entry builds on that to keep a final link unresolved. Until a scope has
 * been set, these gates fail.
 */
#include "files/error_text.hpp"
#include "vault/scope.hpp"

#include "vault/grants.hpp"
#include "vault/path_key.hpp"
#include "vault/write_errors.hpp"

#include <array>
#include <sys/stat.h>
#include <mutex>
#include <vector>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

struct ScopeSlot {
    std::mutex mutex;
    std::optional<VaultScope> scope;
};

ScopeSlot& slot()
{
    // Constructed on the first call, which the language makes thread-safe, so the slot does not
    // depend on initialisation order between source files.
    static ScopeSlot instance;
    return instance;
}

constexpr std::array astro_config_names {
    "astro.config.mjs", "astro.config.ts", "astro.config.js", "astro.config.mts", "astro.config.cjs", "astro.config.cts",
};

}

std::optional<VaultScope> current_scope()
{
    // The copy is made while the lock is held, so the caller gets a snapshot that a later
    // set_scope cannot change under it.
    std::scoped_lock lock(slot().mutex);
    return slot().scope;
}

void set_scope(VaultScope scope)
{
    std::scoped_lock lock(slot().mutex);
    slot().scope = std::move(scope);
}

void clear_scope()
{
    std::scoped_lock lock(slot().mutex);
    slot().scope.reset();
}

std::expected<void, std::string> open_project_root(fs::path const& folder)
{
    // A folder that cannot be canonicalised goes on to the grant check under the spelling it was
    // given.
    auto root = canonicalize(folder).value_or(folder);
    // The grants lock is taken and released inside is_granted, before the scope lock: never both at once.
    if (!is_granted(path_key(root)))
        return std::unexpected("Velk can only open a folder you picked. Choose it with Open folder first.");
    // The scope is complete before set_scope takes the lock: the disk probes run unlocked, and
    // readers see the old pair of roots or the new one, not a mix.
    set_scope({ .vault_root = root, .astro_root = find_astro_root(root) });
    return {};
}

std::optional<fs::path> find_astro_root(fs::path const& folder)
{
    auto current = folder;
    // Six levels are the folder and five ancestors: from /a/b/c/d/e/f/g the last one probed is
    // /a/b.
    for (int level = 0; level < 6; ++level) {
        for (auto const* name : astro_config_names) {
            std::error_code error;
            // With the error_code overload a probe that fails counts as "not there" instead of
            // throwing.
            if (fs::exists(current / name, error))
                return current;
        }
        // The parent of "/" is "/" itself and the parent of a bare relative name is empty; both
        // end the climb.
        auto parent = current.parent_path();
        if (parent.empty() || parent == current)
            break;
        current = parent;
    }
    return std::nullopt;
}

std::expected<void, std::string> ensure_in_project(fs::path const& path)
{
    // One snapshot serves both tests, so the two roots belong to the same project even if another
    // thread replaces it meanwhile.
    auto scope = current_scope();
    if (!scope)
        return std::unexpected("Open a project first.");
    auto key = path_key(path);
    if (is_within(key, path_key(scope->vault_root)))
        return {};
    // The Astro root widens the project beyond the vault: with the vault at /site/src/content and
    // the config in /site, /site/public/a.png passes.
    if (scope->astro_root && is_within(key, path_key(*scope->astro_root)))
        return {};
    return std::unexpected("That location is outside the open project.");
}

bool is_in_project(fs::path const& path)
{
    return ensure_in_project(path).has_value();
}

std::expected<fs::path, std::string> canonicalize(fs::path const& path)
{
    std::error_code error;
    if (path.empty())
        return std::unexpected(files::system_error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
    auto canonical = fs::canonical(path, error);
    if (error)
        return std::unexpected(files::system_error_text(error));
    return canonical;
}

std::expected<fs::path, std::string> resolve_in_project(fs::path const& path)
{
    // Links must be resolved before the lexical test; otherwise a link inside the vault leading to
    // an outside folder would pass by its spelling.
    auto canonical = canonicalize(path);
    if (!canonical)
        return canonical;
    if (auto inside = ensure_in_project(*canonical); !inside)
        return std::unexpected(inside.error());
    return canonical;
}

std::expected<fs::path, std::string> canonicalize_lenient(fs::path const& path)
{
    // Missing names, nearest the end first.
    std::vector<fs::path> missing;
    // Climbs until an ancestor resolves. With just /v existing, /v/new/a.md collects "a.md", then
    // "new", and adds them back in reverse order to the canonical /v.
    auto current = path;
    while (true) {
        std::error_code error;
        auto canonical = current.empty() ? fs::path() : fs::canonical(current, error);
        if (!current.empty() && !error) {
            for (auto name = missing.rbegin(); name != missing.rend(); ++name)
                canonical /= *name;
            return canonical;
        }
        // "a/b/" names its last folder "b", as "a/b" does.
        while (!current.empty() && !current.has_filename() && current.has_relative_path())
            current = current.parent_path();
        auto name = current.filename();
        // A ".." among the missing names is refused, since appended after the canonical ancestor
        // it would climb back out of it.
        if (name.empty() || !is_plain_name(name.native()))
            return std::unexpected("invalid path");
        missing.push_back(name);
        auto parent = current.parent_path();
        if (parent.empty())
            return std::unexpected("invalid path");
        current = parent;
    }
}

std::expected<fs::path, std::string> join_relative(fs::path const& base, std::string_view rel)
{
    auto joined = base;
    std::size_t start = 0;
    // The bound includes rel.size() so that the part after a final separator is visited too;
    // "a//b/" yields "a", "", "b" and "", and the empty ones are skipped. The last pass sets start
    // past the size, which ends the loop.
    while (start <= rel.size()) {
        auto end = rel.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = rel.size();
        auto part = rel.substr(start, end - start);
        if (!part.empty()) {
            if (!is_plain_name(part))
                return std::unexpected("invalid folder path");
            joined /= fs::path(std::string(part));
        }
        start = end + 1;
    }
    return joined;
}

bool is_plain_name(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 3 is needed because the set contains a NUL, where a plain literal would be cut
    // off. A backslash passes here; join_relative splits on it beforehand.
    return name.find_first_of(std::string_view(":/\0", 3)) == std::string_view::npos;
}

std::expected<fs::path, std::string> resolve_vault_target(fs::path const& vault, fs::path const& target,
    std::optional<fs::path> const& project_root)
{
    auto canonical_vault = resolve_in_project(vault);
    if (!canonical_vault)
        return canonical_vault;
    auto canonical_target = canonicalize(target);
    if (!canonical_target)
        return canonical_target;
    auto key = path_key(*canonical_target);
    if (is_within(key, path_key(*canonical_vault)))
        return canonical_target;
    // A project_root that fails its own gate is treated as not given, so the caller sees "path
    // escapes vault" rather than that failure.
    if (project_root) {
        if (auto root = resolve_in_project(*project_root); root && is_within(key, path_key(*root)))
            return canonical_target;
    }
    return std::unexpected("path escapes vault");
}

std::expected<fs::path, std::string> resolve_vault_entry(fs::path const& vault, fs::path const& target)
{
    auto const resolved = resolve_vault_target(vault, target);
    if (!resolved)
        return resolved;
    // "shortcut/" names what the link leads to; the entry is "shortcut".
    auto const entry = target.has_filename() || !target.has_parent_path() ? target : target.parent_path();
    struct stat info {};
    // lstat looks at the entry itself, where stat would follow the link and S_ISLNK could not be
    // true.
    if (::lstat(entry.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return resolved;
    auto const root = resolve_in_project(vault);
    if (!root)
        return root;
    auto const folder = canonicalize(entry.has_parent_path() ? entry.parent_path() : fs::path("."));
    if (!folder)
        return folder;
    // resolve_vault_target vouched for where the link leads, not where it sits: a link in /home
    // pointing to a note in the vault gets this far and is refused here.
    if (is_within(path_key(*folder), path_key(*root)))
        return *folder / entry.filename();
    if (*resolved == *root)
        return resolved;
    return std::unexpected("path escapes vault");
}

}
