/*
 * Applies a prepared theme update to the site's files and can take it back. `theme_apply` checks
 * that the plan still fits the site, commits pending edits to the affected files, writes a
 * journal, and then writes and deletes files; if that last step fails, `restore` brings the files
 * back from the commit. Success leaves a journal on disk and an `AppliedState` in a mutex-guarded
 * slot, which `take_applied` empties. `theme_pending` reads the journal rather than the slot, so
 * it can answer after a restart.
 */
#include "theme_update/apply.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "site/git_runner.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/prepare.hpp"
#include "theme_update/site_git.hpp"
#include "theme_update/update_journal.hpp"
#include "vault/scope.hpp"

#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::theme_update {

namespace {

constexpr std::string_view stale_error = "Check for the update again first.";

// Holds at most one applied update for the whole process: a second store replaces the first, and a
// restart loses it.
struct AppliedSlot {
    std::mutex mutex;
    std::optional<AppliedState> state;
};

AppliedSlot& applied_slot()
{
    static AppliedSlot slot;
    return slot;
}

// lstat does not follow links, so a link counts as existing even when its target is gone, and the
// update does not list it as added.
bool exists_here(std::filesystem::path const& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool is_regular_file_here(std::filesystem::path const& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file's hash as the site holds it now; nothing when it is not a readable file.
std::optional<std::string> current_hash(std::filesystem::path const& root, std::string const& path)
{
    auto target = inside_site(root, path);
    if (!target)
        return std::nullopt;
    auto bytes = files::read_file_bytes(*target);
    if (!bytes)
        return std::nullopt;
    return content_hash(*bytes);
}

// Ends each path with a NUL, as `--pathspec-file-nul` expects, so names with line breaks or quotes
// reach git unchanged.
std::string nul_list(std::vector<std::string> const& paths)
{
    std::string input;
    for (auto const& path : paths) {
        input += path;
        input += '\0';
    }
    return input;
}

// The folders writing `paths` creates, parents first, each once.
std::vector<std::string> folders_to_make(std::filesystem::path const& root, std::vector<std::string> const& paths)
{
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (auto const& path : paths) {
        // "assets/css/main.css" yields "assets", then "assets/css"; a later "assets/js/app.js"
        // adds just "assets/js". `restore` walks this list backwards, so that a child folder is
        // gone before its parent is tried.
        for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            auto folder = path.substr(0, slash);
            if (seen.contains(folder))
                continue;
            seen.insert(folder);
            if (!exists_here(root / folder))
                folders.push_back(std::move(folder));
        }
    }
    return folders;
}

// A test stops the applying process here after this many file changes, as a crash or a power cut would.
void maybe_stop_for_test(int& changes)
{
    // Read once per process; when unset, nothing is counted. With "2", the process dies after the
    // second write or deletion, and SIGKILL lets no cleanup run, so the journal stays behind.
    static char const* const limit = std::getenv("VELK_TEST_STOP_APPLY_AFTER");
    if (limit && ++changes == std::atoi(limit))
        ::kill(::getpid(), SIGKILL);
}

std::string unreadable_release_file(std::string const& path)
{
    return fmt::format("Velk could not read the new release's copy of {}. Check for the update again.", path);
}

// The sentence for a site file the update could not write. The writer refuses a link that leads out of the
// site as a cross-device error, whose own text says nothing to the user.
std::string write_failure(std::filesystem::path const& target, std::string const& path, std::error_code error)
{
    struct stat info {};
    // The link sentence needs both the error and a target that is itself a link; when a parent
    // folder is the link, the system's own text is used.
    if (error == std::errc::cross_device_link && ::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return fmt::format("Could not write {}: in this site it is a link to a file outside the site, and a theme "
                           "update only writes inside the site. Replace the link with a copy of the file, then "
                           "update again.",
            path);
    return fmt::format("Could not write {}: {}", path, files::system_error_text(error));
}

// Writes the plan's changes and deletes its removed files; the first failure's message. The release's own
// copies are read one at a time.
std::expected<void, std::string> write_plan(std::filesystem::path const& root, Prepared const& prepared)
{
    int changes = 0;
    for (auto const& change : prepared.plan.changes) {
        auto target = inside_site(root, change.path);
        if (!target)
            return std::unexpected(target.error());
        auto const bytes = prepared.plan.bytes_of(change);
        if (!bytes)
            return std::unexpected(unreadable_release_file(change.path));
        auto written = files::write_file_atomically(*target, *bytes, { .beneath = root });
        if (!written)
            return std::unexpected(write_failure(*target, change.path, written.error()));
        maybe_stop_for_test(changes);
    }
    for (auto const& path : prepared.plan.removed) {
        auto target = inside_site(root, path);
        if (!target)
            return std::unexpected(target.error());
        // A file that is already gone is no error, and a folder or link at that path is left in
        // place.
        if (!is_regular_file_here(*target))
            continue;
        std::error_code error;
        std::filesystem::remove(*target, error);
        if (error)
            return std::unexpected(fmt::format("Could not remove {}: {}", path, files::system_error_text(error)));
        maybe_stop_for_test(changes);
    }
    return {};
}

}

// nlohmann/json finds this function by argument-dependent lookup, so its name and parameter order
// are fixed.
void to_json(nlohmann::json& json, Applied const& applied)
{
    json = nlohmann::json::object();
    json["before"] = applied.before;
    json["touched"] = applied.touched;
    json["added"] = applied.added;
    json["theme"] = applied.theme;
    json["to"] = applied.to;
}

void store_applied(AppliedState state)
{
    auto& slot = applied_slot();
    std::scoped_lock lock(slot.mutex);
    slot.state = std::move(state);
}

std::optional<AppliedState> take_applied()
{
    auto& slot = applied_slot();
    std::scoped_lock lock(slot.mutex);
    // The exchange empties the slot under the lock, so of two callers at once only one gets the
    // state.
    return std::exchange(slot.state, std::nullopt);
}

// Takes touched files from commit `before`, deletes added ones, removes emptied folders, then
// unstages the added files. The first error ends it, except in the folder and unstaging steps,
// whose results are ignored. It takes no lock in its own body; `theme_apply` calls it while
// holding GIT_LOCK.
std::expected<void, std::string> restore(std::filesystem::path const& root, std::string const& before,
    std::vector<std::string> const& touched, std::vector<std::string> const& added,
    std::vector<std::string> const& folders)
{
    // All three lists are checked before the first change, so a path that `inside_site` rejects
    // fails the call with the site untouched.
    for (auto const* list : { &touched, &added, &folders }) {
        for (auto const& path : *list) {
            if (auto inside = inside_site(root, path); !inside)
                return std::unexpected(inside.error());
        }
    }
    auto const tracked = tracked_in(root, before);
    if (!tracked)
        return std::unexpected(tracked.error());
    std::set<std::string> const added_set(added.begin(), added.end());
    std::vector<std::string> checkout;
    for (auto const& path : touched) {
        // git checkout fails as a whole when one path is not in the commit, so only paths tracked
        // there are passed on. Added files are deleted below instead.
        if (!added_set.contains(path) && tracked->contains(path))
            checkout.push_back(path);
    }
    if (!checkout.empty()) {
        // Literal pathspecs keep a name such as "[slug].html" from being read as a pattern.
        // Checking out from a commit resets both the index and the file.
        auto ran = site::run_git_with_input(root,
            { "--literal-pathspecs", "checkout", before, "--pathspec-from-file=-", "--pathspec-file-nul" },
            nul_list(checkout));
        if (!ran)
            return std::unexpected(ran.error());
        if (!ran->success)
            return std::unexpected(
                fmt::format("Velk could not put the theme files back:\n{}", site::process_output_text(*ran)));
    }
    for (auto const& path : added) {
        auto target = root / path;
        if (!is_regular_file_here(target))
            continue;
        std::error_code error;
        std::filesystem::remove(target, error);
        if (error)
            return std::unexpected(fmt::format("Could not remove {}: {}", path, files::system_error_text(error)));
    }
    // Only folders left empty go: anything else in them is not the update's.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        ::rmdir((root / *folder).c_str());

    // If HEAD cannot be listed, it counts as empty and every added file is unstaged. An added file
    // that HEAD does hold keeps its index entry and shows up as a deletion.
    auto const head = tracked_in(root, "HEAD").value_or(std::set<std::string> {});
    std::vector<std::string> unstage;
    for (auto const& path : added) {
        if (!head.contains(path))
            unstage.push_back(path);
    }
    // `git rm --cached` exits 128 in a site below its repository's top; reset unstages the same paths there.
    if (!unstage.empty())
        (void)site::run_git_with_input(root,
            { "--literal-pathspecs", "reset", "-q", "--pathspec-from-file=-", "--pathspec-file-nul" }, nul_list(unstage));
    return {};
}

std::expected<Applied, std::string> theme_apply(std::string const& root)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    auto prepared = take_prepared();
    // An update prepared for another site is refused just like a missing one.
    if (!prepared || prepared->root != *resolved)
        return std::unexpected(std::string(stale_error));

    // Held until the function returns, so no other holder of this lock can act between the checks
    // and the last write.
    std::scoped_lock git_lock(site::GIT_LOCK);
    if (auto clear = require_no_unfinished_update(*resolved); !clear)
        return std::unexpected(clear.error());
    auto const touched_paths = touched(prepared->plan);
    // The plan was made from the site's files as they were then; one changed since would be overwritten.
    for (auto const& [path, hash] : prepared->seen) {
        // A file deleted since then gives no hash, which differs from a recorded one and so also
        // counts as a change.
        if (current_hash(*resolved, path) != hash)
            return std::unexpected(std::string(stale_error));
    }

    auto pending = uncommitted_among(*resolved, touched_paths);
    if (!pending)
        return std::unexpected(pending.error());
    // The user's uncommitted edits to these files go into a commit of their own; `restore` could
    // not bring them back otherwise.
    if (!pending->empty()) {
        std::string log;
        if (auto committed = site::git_add_and_commit(log, *resolved, "Before theme update", *pending); !committed)
            return std::unexpected(committed.error());
    }
    // Must be read after that commit, so that `before` includes those edits.
    auto const before = require_git_head(*resolved);
    if (!before)
        return std::unexpected(before.error());
    // What is still uncommitted now was there before the update wrote anything; it is kept for the
    // applied state below.
    auto const dirty = uncommitted(*resolved);
    if (!dirty)
        return std::unexpected(dirty.error());
    // The prefix is the site's folder below the repository's top, such as "blog/", and empty at
    // the top itself. `theme_pending` compares it later.
    auto const prefix = require_git_repo(*resolved, { "rev-parse", "--show-prefix" });
    if (!prefix)
        return std::unexpected(prefix.error());

    Journal journal { .prefix = *prefix, .before = *before, .touched = touched_paths, .theme = prepared->theme.name,
        .to = prepared->to };
    std::vector<std::string> change_paths;
    for (auto const& change : prepared->plan.changes) {
        change_paths.push_back(change.path);
        // This has to be settled before any writing, since afterwards every changed path exists
        // and `restore` could not tell which ones to delete.
        if (!exists_here(*resolved / change.path))
            journal.added.push_back(change.path);
        auto const bytes = prepared->plan.bytes_of(change);
        // Reading each release file here as well makes an unreadable one fail before any site file
        // has changed.
        if (!bytes)
            return std::unexpected(unreadable_release_file(change.path));
        journal.written[change.path] = content_hash(*bytes);
    }
    journal.folders = folders_to_make(*resolved, change_paths);
    // The journal must be written before the first file: if the process dies midway, it still
    // names the commit, files and folders needed to go back.
    if (auto kept = write_journal(*resolved, journal); !kept)
        return std::unexpected(kept.error());

    if (auto written = write_plan(*resolved, *prepared); !written) {
        auto restored = restore(*resolved, *before, touched_paths, journal.added, journal.folders);
        // When going back fails too, both messages are returned and the journal is kept.
        if (!restored)
            return std::unexpected(fmt::format("{}\n\n{}", written.error(), restored.error()));
        (void)remove_journal(*resolved);
        return std::unexpected(fmt::format("{}\n\nNothing was changed.", written.error()));
    }
    // A failed write is ignored here, as the theme files are already in place.
    journal.stage = JournalStage::Applied;
    (void)write_journal(*resolved, journal);

    std::set<std::string> dirty_before;
    for (auto const& entry : *dirty)
        dirty_before.insert(entry.first);
    // The archive and user data are moved out of `prepared`, but the theme and `to` are copied
    // because the result below still needs them.
    store_applied(AppliedState { prepared->theme, prepared->to, std::move(prepared->archive), std::move(prepared->user),
        std::move(dirty_before) });
    return Applied { *before, touched_paths, journal.added, prepared->theme.name, prepared->to };
}

std::expected<std::optional<Applied>, std::string> theme_pending(std::string const& root)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    // A site outside git, or without a commit, never had an update applied.
    if (!require_git_head(*resolved))
        return std::nullopt;
    auto const journal = read_journal(*resolved);
    if (!journal)
        return std::unexpected(journal.error());
    // Every stage but Finished is reported, so an update cut short while writing counts as pending
    // too.
    if (!*journal || (*journal)->stage == JournalStage::Finished)
        return std::nullopt;
    auto const prefix = require_git_repo(*resolved, { "rev-parse", "--show-prefix" });
    if (!prefix)
        return std::unexpected(prefix.error());
    auto const& found = **journal;
    // A journal written for a different folder of the repository does not describe this site, so
    // nothing is pending here.
    if (found.prefix != *prefix)
        return std::nullopt;
    return Applied { found.before, found.touched, found.added, found.theme, found.to };
}

}
