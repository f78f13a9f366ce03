/*
 * Creates folders in the vault and moves entries to the system trash. Both operations resolve the
 * vault root and the given path before they change the disk, and pass scope failures on as errors.
 * Trashing reports a failed move as a result with an outcome word instead, so a caller has to look
 * at both the error and the outcome.
 */
#include "vault/folders_and_trash.hpp"

#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "platform/trash.hpp"
#include "text/utf8_text.hpp"
#include "vault/exclusive_create.hpp"
#include "vault/new_target.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/self_write_marks.hpp"
#include "vault/write_errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

std::string_view outcome_word(platform::TrashFailure::Kind kind)
{
    using Kind = platform::TrashFailure::Kind;
    switch (kind) {
    case Kind::Missing: return "missing";
    case Kind::Denied: return "denied";
    case Kind::Locked: return "locked";
    // A system without a trash gets no word of its own; it shares "failed" with the general case.
    case Kind::NoTrash:
    case Kind::Failed: break;
    }
    return "failed";
}

}

void to_json(nlohmann::json& json, TrashResult const& value)
{
    json = nlohmann::json { { "outcome", value.outcome }, { "detail", value.detail } };
}

std::expected<std::string, std::string> create_folder(fs::path const& vault, std::string_view rel_dir, std::string_view name)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const parent = VELK_TRY(join_relative(root, rel_dir));
    auto cleaned = text::trim_unicode_space(name);
    auto const edge = [](char c) { return c == '/' || c == '\\' || c == '.'; };
    // Slashes and dots are stripped in any mix from both ends: "/.Drafts./" becomes "Drafts",
    // while the dot inside "v1.2" stays. A name made only of them ends up empty.
    while (!cleaned.empty() && edge(cleaned.front()))
        cleaned.remove_prefix(1);
    while (!cleaned.empty() && edge(cleaned.back()))
        cleaned.remove_suffix(1);
    if (!is_plain_name(cleaned))
        return std::unexpected("invalid folder name");
    // The parent is made only after the name has passed, so a refused name leaves no new folder
    // behind.
    auto const folder = VELK_TRY(make_folder_in_vault(root, parent));
    auto const made = create_new_folder(root, folder, [&](std::uint64_t n) {
        return n == 0 ? std::string(cleaned) : fmt::format("{} {}", cleaned, n);
    });
    if (!made)
        return std::unexpected(files::system_error_text(made.error()));
    return path_text(*made);
}

std::expected<TrashResult, std::string> trash_path(fs::path const& vault, fs::path const& path)
{
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as present. This
    // runs before the scope checks, so a path that cannot be examined is "missing" even outside
    // the vault.
    if (::lstat(path.c_str(), &info) != 0)
        return TrashResult { "missing", "" };
    auto const resolved = VELK_TRY(resolve_vault_target(vault, path));
    auto const root = VELK_TRY(resolve_in_project(vault));
    // A link is trashed itself, never what it points to.
    auto const target = VELK_TRY(resolve_vault_entry(vault, path));
    if (resolved == root || target == root)
        return std::unexpected("cannot delete the vault root");
    // The pending state has to be recorded before the move changes the disk. mark_own_write then
    // runs whether or not the move succeeded, so keep it ahead of the failure return.
    record_self_write(target, FileState::pending());
    auto const trashed = platform::move_to_trash(target);
    mark_own_write(target);
    if (!trashed)
        return TrashResult { std::string(outcome_word(trashed.error().kind)), trashed.error().detail };
    return TrashResult { "trashed", "" };
}

}
