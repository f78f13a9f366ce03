/*
 * Closes a theme update, either by committing it or by taking it back. Finishing gathers the paths
 * the update changed, commits them and then marks the journal finished; undoing trusts only paths
 * found in that journal, saves later edits in a commit, restores the old state and removes the
 * journal. Both hold the shared git lock from reading the journal to the end, so other work that
 * takes the lock cannot come between the steps. The applied state kept in memory only adds to what
 * finishing knows, since the journal is what undo relies on.
 */
#include "theme_update/finish.hpp"

#include "files/atomic_write.hpp"
#include "files/file_bytes.hpp"
#include "site/git_runner.hpp"
#include "theme_update/apply.hpp"
#include "theme_update/release_cache.hpp"
#include "theme_update/release_paths.hpp"
#include "theme_update/site_git.hpp"
#include "theme_update/update_journal.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

namespace velk::theme_update {

namespace {

constexpr std::array<std::string_view, 6> lock_and_version_files { "pnpm-lock.yaml", "package-lock.json", "yarn.lock",
    "bun.lock", "bun.lockb", "VERSION" };

void sort_unique(std::vector<std::string>& paths)
{
    // Ranges unique returns the leftover tail, not a single position, so both of its ends go to
    // erase. The order of the list is lost, which suits callers that treat it as a set.
    std::ranges::sort(paths);
    auto const repeats = std::ranges::unique(paths);
    paths.erase(repeats.begin(), repeats.end());
}

bool contains(std::vector<std::string> const& paths, std::string const& path)
{
    return std::ranges::find(paths, path) != paths.end();
}

// The journal of this site's update, or nothing when the repository holds none or one of another site.
std::expected<std::optional<Journal>, std::string> site_journal(std::filesystem::path const& root)
{
    auto journal = read_journal(root);
    if (!journal || !*journal)
        return journal;
    // One repository can hold several sites in subfolders, so the journal's prefix is compared
    // with this site's place in the repository. Without that test, one site could finish or undo
    // another's update.
    auto const prefix = require_git_repo(root, { "rev-parse", "--show-prefix" });
    if (!prefix)
        return std::unexpected(prefix.error());
    if ((*journal)->prefix != *prefix)
        return std::nullopt;
    return journal;
}

// Keeps a finished release-host update's archive as the next update's merge base. Failures only cost the
// next update its base.
void keep_archive(AppliedState const& state)
{
    // GitHub releases are not kept here; only a release-host theme has its archive stored.
    if (!std::holds_alternative<HostSource>(state.theme.source))
        return;
    auto const path = release_cache_path(state.theme, state.to);
    if (!path)
        return;
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    if (!error)
        (void)files::write_file_atomically(*path, state.archive);
}

// The site's bytes of `path` differ from what the update left there: another hash than it wrote, or a file
// where it deleted one. Paths the update did not write (installing's lock files) are its own changes.
bool changed_since_update(std::filesystem::path const& root, Journal const& journal, std::string const& path)
{
    auto target = inside_site(root, path);
    if (!target)
        return false;
    auto bytes = files::read_file_bytes(*target);
    // A file the update wrote counts as changed when its hash differs or it can no longer be read.
    // For a path the update deleted there is no hash, so the file merely existing again is the
    // change.
    if (auto written = journal.written.find(path); written != journal.written.end())
        return !bytes || content_hash(*bytes) != written->second;
    return contains(journal.touched, path) && bytes.has_value();
}

}

void to_json(nlohmann::json& json, Finished const& finished)
{
    json = nlohmann::json::object();
    json["touched"] = finished.touched;
    json["added"] = finished.added;
}

std::expected<Finished, std::string> theme_finish(std::string const& root, std::vector<std::string> touched,
    std::vector<std::string> added, std::string const& message)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    // Empty when no applied state is held. Finishing then works from the caller's lists and the
    // journal alone, and the search for further changed files below is skipped.
    auto const state = take_applied();

    std::scoped_lock git_lock(site::GIT_LOCK);
    auto journal = site_journal(*resolved);
    if (!journal)
        return std::unexpected(journal.error());
    // An update whose writing was cut short is only ever undone.
    if (*journal && (*journal)->stage == JournalStage::Writing)
        return std::unexpected(std::string(unfinished_update_error));
    auto const now = uncommitted(*resolved);
    if (!now)
        return std::unexpected(now.error());

    // Installing and other steps may change files the caller did not list. Those are added too,
    // except files already dirty before the update, the user's own paths and folders that are
    // never touched, so unrelated work stays out of the commit. A new file git does not track is
    // also recorded as added, because undo has to delete it.
    if (state) {
        for (auto const& [path, tracked] : *now) {
            if (state->dirty_before.contains(path) || is_under(path, state->user) || in_never_touched_dir(path)
                || contains(touched, path))
                continue;
            touched.push_back(path);
            if (!tracked)
                added.push_back(path);
        }
    }
    auto commit = touched;
    commit.insert(commit.end(), lock_and_version_files.begin(), lock_and_version_files.end());
    sort_unique(commit);
    // Only paths with uncommitted changes may stay. If touched holds a and b, but only a and
    // yarn.lock are dirty, the commit gets a and yarn.lock; b stays in the touched list, and
    // yarn.lock joins it in the loop below.
    std::erase_if(commit, [&](std::string const& path) { return !now->contains(path); });
    for (auto const& path : commit) {
        if (!contains(touched, path))
            touched.push_back(path);
    }
    // With nothing left to commit the step is skipped and finishing still succeeds, so the journal
    // is updated either way.
    if (!commit.empty()) {
        std::string log;
        if (auto committed = site::git_add_and_commit(log, *resolved, message, commit); !committed)
            return std::unexpected(committed.error());
    }
    sort_unique(touched);
    sort_unique(added);
    if (*journal) {
        // The new paths are joined to those already recorded instead of replacing them, so what
        // was noted while writing can still be undone. The stage changes only after the commit
        // worked; a failed commit leaves the stored journal as it was.
        auto& record = **journal;
        record.stage = JournalStage::Finished;
        record.touched.insert(record.touched.end(), touched.begin(), touched.end());
        record.added.insert(record.added.end(), added.begin(), added.end());
        sort_unique(record.touched);
        sort_unique(record.added);
        if (auto kept = write_journal(*resolved, record); !kept)
            return std::unexpected(kept.error());
    }
    if (state)
        keep_archive(*state);
    return Finished { std::move(touched), std::move(added) };
}

std::expected<void, std::string> theme_undo(std::string const& root, std::string const& before,
    std::vector<std::string> const& touched, std::vector<std::string> const& added, bool committed,
    std::string const& message)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    // Git receives this text as an argument. Allowing only hex digits, and at least one, means it
    // cannot be taken for an option or a branch expression.
    bool const hex = !before.empty() && std::ranges::all_of(before, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!hex)
        return std::unexpected("invalid commit");

    std::scoped_lock git_lock(site::GIT_LOCK);
    auto const found = site_journal(*resolved);
    if (!found)
        return std::unexpected(found.error());
    // The starting commit must also match the recorded one, so a request left over from an earlier
    // update cannot restore the wrong state.
    if (!*found || (*found)->before != before)
        return std::unexpected("Velk has no record of this theme update, so it cannot undo it.");
    auto const& journal = **found;

    // Comparing the working tree with the old commit finds changed lock files whether or not they
    // were committed. The relative flag makes git print paths from the site's folder, the form the
    // other lists use. If the diff fails, no extra paths are added.
    std::vector<std::string> diff_args { "diff", "--name-only", "--relative", before, "--" };
    diff_args.insert(diff_args.end(), lock_and_version_files.begin(), lock_and_version_files.end());
    auto const diff = require_git_repo(*resolved, diff_args).value_or("");
    std::vector<std::string> restore_list;
    // The caller's list is only a request: paths the journal does not know are silently left out,
    // and the same holds for the deletions below.
    for (auto const& path : touched) {
        if (contains(journal.touched, path))
            restore_list.push_back(path);
    }
    std::size_t start = 0;
    // For "a\nb\n" the passes give "a" and "b", then an empty piece at the end, which is skipped;
    // the start then moves past the size and the loop stops. A last line without a newline is
    // still read.
    while (start <= diff.size()) {
        auto end = std::min(diff.find('\n', start), diff.size());
        if (end > start)
            restore_list.push_back(diff.substr(start, end - start));
        start = end + 1;
    }
    sort_unique(restore_list);
    std::vector<std::string> deleted;
    for (auto const& path : added) {
        if (contains(journal.added, path))
            deleted.push_back(path);
    }

    // An edit made after the update wrote a file would be lost by putting the file back: commit it first.
    std::vector<std::string> edited;
    for (auto const* list : { &restore_list, &deleted }) {
        for (auto const& path : *list) {
            if (!contains(edited, path) && changed_since_update(*resolved, journal, path))
                edited.push_back(path);
        }
    }
    // An edit that was already committed can be recovered from history, so only the uncommitted
    // ones need saving.
    auto const edited_pending = uncommitted_among(*resolved, edited);
    if (!edited_pending)
        return std::unexpected(edited_pending.error());
    if (!edited_pending->empty()) {
        std::string log;
        if (auto saved = site::git_add_and_commit(log, *resolved, "Before undoing the theme update", *edited_pending);
            !saved)
            return std::unexpected(saved.error());
    }

    // Must follow the saving commit above, because it overwrites and deletes the very files that
    // commit protects.
    if (auto restored = restore(*resolved, before, restore_list, deleted, journal.folders); !restored)
        return std::unexpected(restored.error());
    (void)take_applied();

    // Restoring changes the files but makes no commit in this function. If the update had been
    // committed, the reversal gets its own commit, so history moves forward and the update's
    // commit stays in it.
    if (committed) {
        auto const pending = uncommitted_among(*resolved, restore_list);
        if (!pending)
            return std::unexpected(pending.error());
        if (!pending->empty()) {
            std::string log;
            if (auto reversed = site::git_add_and_commit(log, *resolved, message, *pending); !reversed)
                return std::unexpected(reversed.error());
        }
    }
    // The journal goes last: a failure in any earlier step returns before this point, leaving the
    // record that another undo needs.
    return remove_journal(*resolved);
}

}
