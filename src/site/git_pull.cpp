/*
 * Brings an upstream's commits into the current branch and turns each way this can end into a
 * report with an outcome word and a sentence. `git_pull` takes the cancel ticket, the repository
 * lock and the consent for programs, in that order, and then hands over to `Pull::run`. That
 * checks the repository, fetches, counts the commits on both sides, and either fast-forwards or
 * rebases with an autostash. The commit and stash ids read just before that step are what the
 * failure paths compare with and go back to. All steps share one report and one git transcript,
 * which `finish` joins at the end.
 */
#include "site/git_pull.hpp"

#include "lib/try.hpp"
#include "site/git_messages.hpp"
#include "site/git_probes.hpp"
#include "site/git_program_consent.hpp"
#include "site/git_runner.hpp"
#include "site/git_status_parse.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace velk::site {

namespace {

constexpr std::string_view cancelled_message = "You cancelled the pull, so Velk stopped git and put everything back. "
                                               "Nothing was pulled.";

constexpr std::string_view stash_note = " Git also kept a copy of your uncommitted changes in its stash, as \"autostash\"; "
                                        "`git stash list` shows it.";

// Fills each "{}" in turn and goes on searching behind the inserted value, so a name that itself
// holds "{}" is not filled again: "{} x {}" with "a{}" and "b" gives "a{} x b". Values beyond the
// last placeholder are dropped, and placeholders without a value stay in the text.
std::string replaced(std::string pattern, std::initializer_list<std::string_view> values)
{
    std::size_t from = 0;
    for (auto value : values) {
        auto at = pattern.find("{}", from);
        if (at == std::string::npos)
            break;
        pattern.replace(at, 2, value);
        from = at + value.size();
    }
    return pattern;
}

// Carries the report and the transcript through the steps; `finish` hands the transcript over.
class Pull {
public:
    Pull(std::filesystem::path const& root, RepositoryPrograms programs, CancelTicket ticket,
        std::chrono::milliseconds stall_limit)
        : m_git { root, {}, programs }
        , m_root_text(text::lossy_utf8(root.string()))
        , m_ticket(ticket)
        , m_stall_limit(stall_limit)
    {
    }

    PullReport run();

private:
    // Must be the last step of a run: it moves the transcript out of `m_git`, so output logged
    // afterwards would not reach the report. Fields such as `files` and `pulled` have to be set
    // before or kept as they are, since only the outcome, message, flag and log are written here.
    PullReport& finish(std::string outcome, std::string message, bool ok = false)
    {
        m_report.outcome = std::move(outcome);
        m_report.message = std::move(message);
        m_report.ok = ok;
        m_report.log = std::move(m_git.log);
        return m_report;
    }
    std::optional<std::string> read(std::vector<std::string> const& args) const { return git_stdout(m_git, args); }
    std::optional<std::string> head() const { return read({ "rev-parse", "--verify", "-q", "HEAD" }); }
    // The id of the newest stash entry, or nothing when there is none. Comparing it before and
    // after a rebase shows whether git left a new entry behind.
    std::optional<std::string> stash() const { return read({ "rev-parse", "--verify", "-q", "refs/stash" }); }

    PullReport& no_upstream(std::string const& branch, std::vector<std::string> const& remotes);
    PullReport& integrated(std::string outcome, std::string const& old_head, std::int64_t behind, std::string suffix);
    PullReport& stash_conflict(std::string const& old_head, std::optional<std::string> const& old_stash,
        std::optional<std::string> const& new_stash);
    PullReport& rebase_failed(GitOutput const& output, std::string const& old_head,
        std::optional<std::string> const& old_stash);
    PullReport& fetch_stopped(GitStop reason, std::string const& remote);
    PullReport& cancelled(std::optional<std::string> const& old_stash);

    PullGit m_git;
    std::string m_root_text;
    CancelTicket m_ticket;
    std::chrono::milliseconds m_stall_limit;
    PullReport m_report;
};

PullReport& Pull::fetch_stopped(GitStop reason, std::string const& remote)
{
    if (reason == GitStop::Cancelled)
        return cancelled(std::nullopt);
    // The limit is shown in whole seconds, rounded down: 2500 ms reads as 2.
    return finish("offline",
        replaced("{} sent nothing for {} seconds, so Velk stopped the pull. Nothing changed; check your connection and "
                 "try again.",
            { remote, std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_stall_limit).count()) }));
}

PullReport& Pull::cancelled(std::optional<std::string> const& old_stash)
{
    return finish("cancelled",
        std::string(cancelled_message) + (stash() != old_stash ? std::string(stash_note) : std::string()));
}

// `run` has already refused an empty list of remotes, so `front` is valid. The suggested command
// depends on whether git has seen a branch of this name on the remote: if so, linking to it is
// enough; if not, the first push has to create it.
PullReport& Pull::no_upstream(std::string const& branch, std::vector<std::string> const& remotes)
{
    auto const remote = std::ranges::find(remotes, "origin") != remotes.end() ? std::string("origin") : remotes.front();
    // Shown for pasting into a terminal: branch and remote names may hold characters a shell would read.
    auto const command = read({ "rev-parse", "--verify", "-q", "refs/remotes/" + remote + "/" + branch })
        ? "git branch --set-upstream-to=" + shell_word(remote + "/" + branch)
        : "git push -u " + shell_word(remote) + " " + shell_word(branch);
    return finish("no-upstream",
        replaced("The branch {} is not linked to a branch on the remote, so Velk does not know what to pull. Run `{}` "
                 "once in a terminal in this folder.",
            { branch, command }));
}

// The shared ending of a fast-forward and a rebase. `old_head` has to be the commit from before
// git moved the branch, because HEAD no longer tells where the pull started.
PullReport& Pull::integrated(std::string outcome, std::string const& old_head, std::int64_t behind, std::string suffix)
{
    m_report.pulled = behind;
    m_report.changed = changed_between(m_git, old_head);
    return finish(std::move(outcome),
        "Pulled " + commit_count_phrase(behind) + " from " + m_report.upstream + "." + suffix, true);
}

// Handles a rebase that went through while the uncommitted changes could not be put back on top.
// It tries to return to the state before the pull, and reports "overlap" only when that is
// confirmed. The conflicted paths are read first, because the hard reset below clears them from
// the index.
PullReport& Pull::stash_conflict(std::string const& old_head, std::optional<std::string> const& old_stash,
    std::optional<std::string> const& new_stash)
{
    m_report.files = unmerged(m_git);
    m_report.pulled = 0;
    // Without a new stash entry there is nothing to restore the changes from, so the hard reset
    // must not run: it would wipe what is left of them in the work tree.
    if (!new_stash || new_stash == old_stash)
        return finish("stash-kept",
            replaced("The pull went through, but your uncommitted changes could not be put back on top of it and git "
                     "could not keep them in its stash. Do not publish yet: the commit git created for them is named in "
                     "Details, and `git stash apply <that id>` in a terminal in {} brings them back.",
                { m_root_text }));
    auto const& id = *new_stash;
    // Git made the stash entry on top of `old_head`, so going back there first gives it the base
    // it fits. It is applied by its id and not popped, which keeps the entry in the stash whatever
    // happens next.
    auto reset = git_logged(m_git, { "reset", "--hard", "-q", old_head });
    if (reset && reset->success) {
        auto applied = git_logged(m_git, { "stash", "apply", "--index", id });
        // Restoring the index along with the files can fail where restoring the files alone works,
        // so a second try leaves out `--index`.
        if (!applied || !applied->success)
            applied = git_logged(m_git, { "stash", "apply", id });
        // A successful apply is not taken as proof: the tracked files are also compared with the
        // stash commit, and a difference leads to "stash-kept" below.
        if (applied && applied->success && read({ "diff", "--quiet", id, "--" }))
            return finish("overlap",
                "Your uncommitted changes to " + file_list_phrase(m_report.files)
                    + " overlap with changes on the remote, so Velk put everything back. Nothing was pulled, and your "
                      "work is exactly as it was."
                    + std::string(stash_note));
    }
    return finish("stash-kept",
        replaced("Your uncommitted changes to {} overlap with the pulled ones and could not be put back. They are safe "
                 "in git's stash, as \"autostash\". Do not publish yet: run `git stash pop` in a terminal in {} to get "
                 "them back.",
            { file_list_phrase(m_report.files), m_root_text }));
}

// Sorts out a rebase that did not succeed. If git left it half done, it is aborted and the result
// checked; if git ended without leaving one open, its output and the position of HEAD decide what
// is reported.
PullReport& Pull::rebase_failed(GitOutput const& output, std::string const& old_head,
    std::optional<std::string> const& old_stash)
{
    bool const stopped = output.stopped == GitStop::Cancelled;
    if (operation_in_progress(m_git)) {
        // Read before the abort, which clears the unmerged entries that name these files.
        m_report.files = unmerged(m_git);
        auto aborted = git_logged(m_git, { "rebase", "--abort" });
        // The exit code alone is not enough: no operation may be left open and HEAD must be back
        // on the commit it had before the pull. Otherwise the user is told to abort by hand.
        bool undone = aborted && aborted->success && !operation_in_progress(m_git) && head() == old_head;
        if (!undone)
            return finish("stuck",
                replaced("The pull stopped on a conflict and Velk could not undo it. Run `git rebase --abort` in a "
                         "terminal in {} to put everything back.",
                    { m_root_text }));
        if (stopped) {
            // A cancelled rebase may have been stopped amid conflicts, but the outcome is not
            // about those paths, so they are dropped from the report.
            m_report.files.clear();
            return cancelled(old_stash);
        }
        return finish("conflict",
            file_list_phrase(m_report.files)
                + " changed both on this computer and on the remote, so Velk stopped and put everything back. Nothing "
                  "was pulled, and your work is exactly as it was."
                + (stash() != old_stash ? std::string(stash_note) : std::string()));
    }
    auto in_the_way = untracked_overwritten_files(process_output_text(output));
    // The outcomes "cancelled" and "untracked" below, and the words "Nothing changed", all depend
    // on HEAD still being at the old commit. If it moved, the report is a plain "failed" without
    // that promise.
    bool unchanged = head() == old_head;
    if (stopped && unchanged)
        return cancelled(old_stash);
    if (!in_the_way.empty() && unchanged) {
        m_report.files = in_the_way;
        return finish("untracked", untracked_clash_message(in_the_way));
    }
    return finish("failed",
        std::string("Git could not pull.") + (unchanged ? " Nothing changed." : "")
            + (stash() != old_stash ? std::string(stash_note) : std::string()));
}

// Refusals that need no network come first, so a pull that cannot work never contacts the remote.
// Each check returns at once, and later steps rely on the earlier ones having passed: a branch
// name, at least one remote, and an upstream.
PullReport Pull::run()
{
    if (!read({ "rev-parse", "--git-dir" }))
        return finish("failed", "This folder is not a git repository, so there is nothing to pull.");
    // Has to come before the branch check: during a rebase HEAD is detached, and the user would be
    // told to check out a branch instead of finishing the rebase.
    if (auto operation = operation_in_progress(m_git))
        return finish("busy",
            replaced("Git is in the middle of {} in this repository. Finish it or abort it in a terminal, then pull "
                     "again. Velk left it alone.",
                { *operation }));
    // Unmerged paths can exist with no operation in progress, for example after a `git stash pop`
    // that conflicted, so the check above does not cover them.
    if (auto paths = unmerged(m_git); !paths.empty()) {
        bool one = paths.size() == 1;
        m_report.files = paths;
        return finish("unmerged",
            replaced("{} still {} unresolved conflict markers from an earlier merge. Resolve {} first, then pull again.",
                { file_list_phrase(paths), one ? "has" : "have", one ? "it" : "them" }));
    }
    auto branch = read({ "symbolic-ref", "--quiet", "--short", "HEAD" });
    if (!branch)
        return finish("detached",
            "This repository is not on a branch (a detached HEAD), so there is no branch to pull into. Check out a "
            "branch in a terminal first.");
    m_report.branch = *branch;

    auto const remotes = remote_names(m_git);
    if (remotes.empty())
        return finish("no-remote", "This repository has no remote, so there is nowhere to pull from.");
    auto merge = read({ "config", "--get", "branch." + *branch + ".merge" });
    auto remote = read({ "config", "--get", "branch." + *branch + ".remote" });
    if (!merge || !remote)
        return no_upstream(*branch, remotes);
    // Cuts the 11 characters of "refs/heads/", so "refs/heads/main" on "origin" is shown as
    // "origin/main". A remote named "." is git's way of saying that the upstream is a branch of
    // this same repository, which is also why the fetch below is skipped for it.
    std::string merge_branch = merge->starts_with("refs/heads/") ? merge->substr(11) : *merge;
    m_report.upstream = *remote == "." ? merge_branch : *remote + "/" + merge_branch;

    if (*remote != ".") {
        auto fetched = git_logged(m_git, { "fetch", *remote },
            GitRunOptions { .network = true, .stall_limit = m_stall_limit, .cancel = m_ticket });
        if (!fetched)
            return finish("failed", fetched.error());
        // Checked before `success`, so that a fetch stopped by a cancel or a silent remote is not
        // read as an error message from git.
        if (fetched->stopped != GitStop::None)
            return fetch_stopped(fetched->stopped, *remote);
        if (!fetched->success) {
            auto failure = classify_fetch_error(process_output_text(*fetched), *remote);
            return finish(std::move(failure.outcome), std::move(failure.message));
        }
    }
    // Resolved after the fetch, to the full form such as refs/remotes/origin/main. The counts,
    // merge and rebase below use this name, not the display text in `m_report.upstream`.
    auto full_name = read({ "rev-parse", "--symbolic-full-name", "@{u}" });
    if (!full_name)
        return finish("gone",
            m_report.upstream + " no longer exists on the remote, so there is nothing to pull. Nothing changed.");

    // With three dots, the left count is the commits only HEAD has and the right count those only
    // the upstream has: "2" and "3" mean two unpublished commits and three to pull. When the right
    // one is 0 there is nothing to integrate, even if the branch has commits of its own.
    auto const counts = read({ "rev-list", "--left-right", "--count", "HEAD..." + *full_name });
    auto const [ahead, behind] = left_right_counts(counts.value_or(""));
    m_report.rebased = ahead;
    if (behind == 0)
        return finish("up-to-date", "Already up to date with " + m_report.upstream + ".", true);

    // Untracked files are left out because the autostash does not carry them. One that stands in
    // the way of a pulled file shows up later, in git's output.
    auto status = read({ "status", "--porcelain=v2", "-z", "--untracked-files=no" });
    bool const dirty = status && !status->empty();
    // This id and the stash id below must be read before the merge or rebase, since undoing the
    // pull and noticing a leftover stash entry both depend on them.
    auto old_head = head();
    if (!old_head)
        return finish("failed", "Git could not read the current commit.");
    auto old_stash = stash();

    // A plain fast-forward is used only when the branch has no commits of its own and no tracked
    // file is changed. With `ahead` 0 but a changed file, the rebase path is taken for its
    // autostash.
    if (ahead == 0 && !dirty) {
        auto merged = git_logged(m_git, { "merge", "--ff-only", *full_name }, GitRunOptions { .cancel = m_ticket });
        if (!merged)
            return finish("failed", merged.error());
        if (merged->stopped == GitStop::Cancelled) {
            // Stopped after it moved the branch, it went through; before, the clean tree it started from is
            // put back over whatever it had written.
            if (head() != old_head)
                return integrated("fast-forward", *old_head, behind, "");
            git_logged(m_git, { "reset", "--hard", "-q", *old_head });
            return cancelled(old_stash);
        }
        if (merged->success)
            return integrated("fast-forward", *old_head, behind, "");
        auto in_the_way = untracked_overwritten_files(process_output_text(*merged));
        if (in_the_way.empty())
            return finish("failed", "Git could not fast-forward. Nothing changed.");
        m_report.files = in_the_way;
        return finish("untracked", untracked_clash_message(in_the_way));
    }

    m_report.carried = dirty;
    auto rebased = git_logged(m_git, { "rebase", "--autostash", *full_name }, GitRunOptions { .cancel = m_ticket });
    if (!rebased)
        return finish("failed", rebased.error());
    if (!rebased->success)
        return rebase_failed(*rebased, *old_head, old_stash);
    // Git can end a rebase successfully although the set-aside changes did not go back on. Two
    // signs are checked: git's own sentence, and a stash entry that was not there before, say none
    // earlier and one now.
    auto new_stash = stash();
    bool stash_conflicted
        = process_output_text(*rebased).find("Applying autostash resulted in conflicts") != std::string::npos
        || (dirty && new_stash && new_stash != old_stash);
    if (stash_conflicted)
        return stash_conflict(*old_head, old_stash, new_stash);
    std::string suffix;
    if (ahead > 0)
        suffix += " Your " + commit_count_phrase(ahead) + " not yet published " + (ahead == 1 ? "now sits" : "now sit")
            + " on top of them.";
    if (dirty)
        suffix += " Your uncommitted changes were set aside for the pull and put back.";
    return integrated("rebase", *old_head, behind, suffix);
}

}

// Fields an outcome did not touch are sent with their defaults (false, 0 or empty), so the keys
// are the same for good and bad endings.
void to_json(nlohmann::json& json, PullReport const& report)
{
    json = nlohmann::json::object();
    json["outcome"] = report.outcome;
    json["ok"] = report.ok;
    json["message"] = report.message;
    json["files"] = report.files;
    json["pulled"] = report.pulled;
    json["rebased"] = report.rebased;
    json["carried"] = report.carried;
    json["changed"] = report.changed;
    json["branch"] = report.branch;
    json["upstream"] = report.upstream;
    json["log"] = report.log;
}

// Builds a new `Pull` for each call, because `finish` empties its transcript and the report
// belongs to one run.
PullReport pull_repo(std::filesystem::path const& root, RepositoryPrograms programs, CancelTicket ticket,
    std::chrono::milliseconds stall_limit)
{
    return Pull(root, programs, ticket, stall_limit).run();
}

std::expected<PullReport, std::string> git_pull(std::string const& root, std::chrono::milliseconds stall_limit)
{
    auto folder = VELK_TRY(vault::resolve_in_project(root));
    // Taken before waiting for the repository, so a cancel meanwhile stops this pull before it starts.
    auto const ticket = take_cancel_ticket();
    std::lock_guard lock(GIT_LOCK);
    // For endings before any pull step has run: `ok` stays false and the log empty. A refusal goes
    // out as a normal report; only a folder that cannot be resolved goes out as the error.
    PullReport refused;
    if (is_cancelled(ticket)) {
        refused.outcome = "cancelled";
        refused.message = cancelled_message;
        return refused;
    }
    // Asked while the lock is held, so no other holder of GIT_LOCK can change the repository
    // between this answer and the pull.
    auto programs = programs_for_publishing(folder, "Nothing was pulled.");
    if (!programs) {
        refused.outcome = "programs";
        refused.message = programs.error();
        return refused;
    }
    return pull_repo(folder, *programs, ticket, stall_limit);
}

}
