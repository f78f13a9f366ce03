#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The open project and the gates every command that takes a path goes through. The folder grants live in
// vault/grants.hpp, the symlink guard for walks in vault/walk_guard.hpp.
namespace velk::vault {

// The open project: one per process, empty until the first `open_project_root`, then replaced whole by
// each later one and never cleared.
struct VaultScope {
    // Canonical folder opened as the vault.
    std::filesystem::path vault_root;
    // The folder around it holding `astro.config.*` (`find_astro_root` of the vault root), if any.
    std::optional<std::filesystem::path> astro_root;
};

// A copy of the open project, taken under its lock; nothing before the first open.
std::optional<VaultScope> current_scope();

// Replaces the open project whole. `open_project_root` is the normal way in; tests set it directly.
void set_scope(VaultScope scope);

// Empties the slot again. Only tests call it: the app never closes a project, so later commands keep
// their gate.
void clear_scope();

// Makes `folder` the open project when it lies within a granted folder, else fails with "Velk can only
// open a folder you picked. Choose it with Open folder first.". The folder is canonicalised when it
// exists. Callers such as `list_vault` call it only when `is_in_project(folder)` is false, so opening a
// folder inside the open project keeps the project as it is.
std::expected<void, std::string> open_project_root(std::filesystem::path const& folder);

// The folder itself or the first of its five nearest ancestors that holds an entry (links followed) named
// astro.config.mjs, .ts, .js, .mts, .cjs or .cts. Returned as given, not canonicalised.
std::optional<std::filesystem::path> find_astro_root(std::filesystem::path const& folder);

// Lexical test, no disk access: `path` (compared by `path_key`) within the vault root or the Astro root.
// Fails with "Open a project first." or "That location is outside the open project.". Pass canonical paths.
std::expected<void, std::string> ensure_in_project(std::filesystem::path const& path);

// True when `ensure_in_project(path)` succeeds.
bool is_in_project(std::filesystem::path const& path);

// Strict canonicalisation (absolute, links, "." and ".." resolved). A missing path fails with the system
// error text, e.g. "No such file or directory (os error 2)".
std::expected<std::filesystem::path, std::string> canonicalize(std::filesystem::path const& path);

// The gate of every command that takes an existing path: its canonical form when that lies in the open
// project. Fails with the system error text (a path that does not exist yet always fails here), "Open a
// project first." or "That location is outside the open project.".
std::expected<std::filesystem::path, std::string> resolve_in_project(std::filesystem::path const& path);

// Canonical form of a path that may not exist yet: the nearest existing ancestor canonicalised, then the
// missing names appended. Each missing name must be `is_plain_name`, and a relative path whose first
// part is missing fails; the failure is "invalid path". The project is not checked.
std::expected<std::filesystem::path, std::string> canonicalize_lenient(std::filesystem::path const& path);

// `base` joined with `rel` split at "/" and "\"; empty parts are skipped, every other part must be
// `is_plain_name`, else "invalid folder path". An empty `rel` gives `base`. Not canonicalised or checked.
std::expected<std::filesystem::path, std::string> join_relative(std::filesystem::path const& base, std::string_view rel);

// True for one normal path component: not empty, no ":", no "/", no NUL, not "." or "..".
bool is_plain_name(std::string_view name);

// The gate of note and file commands naming an existing file: `vault` must pass `resolve_in_project`
// (its failure is returned); the canonical `target` must lie within the canonical vault, or within
// `project_root` when that is given and passes `resolve_in_project`; else "path escapes vault". A missing
// target fails with the system error text. A link inside the vault that points outside is outside.
std::expected<std::filesystem::path, std::string> resolve_vault_target(std::filesystem::path const& vault,
    std::filesystem::path const& target, std::optional<std::filesystem::path> const& project_root = std::nullopt);

// The gate of commands that act on the entry the user picked rather than on what it leads to (renaming,
// trashing). `target` must pass `resolve_vault_target` (a link whose target escapes the vault is still
// refused). When `target` is a symbolic link the answer is the link itself, its folder canonical, and that
// folder must lie within the canonical vault, else "path escapes vault"; the vault itself named through a
// link outside it answers the canonical vault. Anything else answers its canonical path.
std::expected<std::filesystem::path, std::string> resolve_vault_entry(std::filesystem::path const& vault,
    std::filesystem::path const& target);

}
