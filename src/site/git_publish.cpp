/*
 * Publishes a site folder: commits the chosen changes, brings in the remote's commits and pushes
 * the result. git_sync takes a cancel ticket, waits for the repository lock, checks which programs
 * git may run, finds the target and hands over to a Publish object. That object runs commit, pull
 * and push in this order, and an error in one ends the publish before the next. The steps add to
 * one log, which is returned only on success. Uncommitted changes are set aside during the pull
 * and put back before the push.
 */
#include "site/git_publish.hpp"

#include "lib/try.hpp"
#include "site/git_messages.hpp"
#include "site/git_probes.hpp"
#include "site/git_program_consent.hpp"
#include "site/git_publish_target.hpp"
#include "site/git_runner.hpp"
#include "site/git_set_aside.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <fmt/format.h>

namespace velk::site {

namespace {

constexpr std::string_view cancelled_sentence = "You cancelled the publish, so Velk stopped git and put everything "
                                                "back as it was. Anything just committed stays committed on this "
                                                "computer.";

// Opens with a space because it is appended to a finished error sentence.
constexpr std::string_view kept_note = " Your uncommitted changes are safe in git's stash, as \"autostash\"; `git "
                                      "stash pop` in a terminal brings them back.";

// One publish: the folder, what git may run there, and how its network steps are watched.
class Publish {
public:
    Publish(std::filesystem::path folder, RepositoryPrograms programs, CancelTicket ticket,
        std::chrono::milliseconds stall_limit)
        : m_folder(std::move(folder))
        , m_programs(programs)
        , m_ticket(ticket)
        , m_stall_limit(stall_limit)
    {
    }

    std::expected<std::string, std::string> run(PublishTarget const& target, std::string const& message,
        std::optional<std::vector<std::string>> const& only);

private:
    // Local steps carry the ticket but set no stall limit; the network steps below set both.
    GitRunOptions local() const { return { .programs = m_programs, .cancel = m_ticket }; }
    GitRunOptions network() const
    {
        return { .network = true, .programs = m_programs, .stall_limit = m_stall_limit, .cancel = m_ticket };
    }
    std::expected<void, std::string> commit(std::string const& message, std::optional<std::vector<std::string>> const& only);
    std::expected<void, std::string> pull(PublishTarget const& target);
    std::expected<void, std::string> push(PublishTarget const& target);
    // The sentence for a network step git did not finish on its own.
    std::string stopped(GitStop reason, std::string const& remote) const;
    // Why a step failed: the cancel when there was one, else git's own text.
    std::string failure(std::string error) const;

    std::filesystem::path m_folder;
    RepositoryPrograms m_programs;
    CancelTicket m_ticket;
    std::chrono::milliseconds m_stall_limit;
    // Filled by the steps in turn and moved out at the end of run, so an object serves for one
    // publish.
    std::string m_log;
};

// Every reason other than Cancelled is worded as a stall, so callers first rule out GitStop::None.
// The limit is cut to whole seconds: 1500 ms is shown as 1.
std::string Publish::stopped(GitStop reason, std::string const& remote) const
{
    if (reason == GitStop::Cancelled)
        return std::string(cancelled_sentence);
    return fmt::format("{} sent nothing for {} seconds, so Velk stopped the publish and put everything back as it "
                       "was. Anything just committed stays committed on this computer; publish again once the remote "
                       "answers.",
        remote, std::chrono::duration_cast<std::chrono::seconds>(m_stall_limit).count());
}

// A cancelled step fails with whatever git last printed, so the ticket is asked first and its
// sentence replaces that text.
std::string Publish::failure(std::string error) const
{
    return is_cancelled(m_ticket) ? std::string(cancelled_sentence) : std::move(error);
}

std::expected<void, std::string> Publish::commit(std::string const& message,
    std::optional<std::vector<std::string>> const& only)
{
    // No list means everything in the folder, while an empty list means nothing. With an empty
    // list the commit is skipped but run still pulls and pushes, so earlier commits can go out.
    if (!only) {
        VELK_TRY_VOID(git_step(m_log, m_folder, "add", { "add", "-A" }, local()));
        auto staged = VELK_TRY(run_git(m_folder, { "diff", "--cached", "--quiet" }, local()));
        // `git diff --cached --quiet` succeeds when nothing is staged. Committing then would fail
        // and end the publish before the push, so the step is logged as skipped and counts as
        // success.
        if (staged.success) {
            m_log += "[commit] skipped (nothing staged)\n";
            return {};
        }
        return git_step(m_log, m_folder, "commit", { "commit", "-m", message }, local());
    }
    if (only->empty()) {
        m_log += "[commit] skipped (nothing selected)\n";
        return {};
    }
    // The chosen paths are relative to the repository's top folder, as git status prints them, so they are
    // staged and committed from there: a site in a sub-folder would otherwise match none of them.
    auto top = m_folder;
    if (auto shown = git_stdout(PullGit { m_folder, {}, m_programs }, { "rev-parse", "--show-toplevel" }))
        top = *shown;
    return git_add_and_commit(m_log, top, message, *only, local());
}

std::expected<void, std::string> Publish::pull(PublishTarget const& target)
{
    if (!target.pull)
        return {};
    PullGit context { m_folder, {}, m_programs };
    // Read after the commit step, so it includes anything just committed. It is compared with HEAD
    // after an aborted rebase to prove that the branch is back where it was.
    auto const before = git_stdout(context, { "rev-parse", "--verify", "-q", "HEAD" });
    // Changes left out of the commit wait in the stash while the branch moves, and come back with their index.
    auto aside = VELK_TRY(set_aside_changes(m_folder, m_programs));
    // Ends a failed pull: puts the set-aside changes back, if there were any, and always returns
    // the error. The note about the stash is added only when they did not come back cleanly.
    auto put_back = [&](std::string error) -> std::expected<void, std::string> {
        if (aside && put_back_changes(m_folder, *aside, m_programs).outcome != PutBack::Clean)
            error += kept_note;
        return std::unexpected(std::move(error));
    };

    auto output = VELK_TRY(run_git(m_folder, *target.pull, network()));
    auto text = process_output_text(output);
    if (!text.empty())
        m_log += "[pull] " + text + "\n";
    if (!output.success || output.stopped != GitStop::None) {
        auto error = output.stopped != GitStop::None ? stopped(output.stopped, target.remote) : "pull failed:\n" + text;
        // Only a rebase left half done needs undoing. After any other failure the changes can be
        // put back straight away.
        if (operation_in_progress(context) != "a rebase")
            return put_back(std::move(error));
        // The conflicted paths have to be read before the abort, which clears them from the index.
        auto conflicted = unmerged(context);
        // The abort is given no cancel ticket, so a cancel that stopped the pull does not also
        // stop its clean-up.
        auto aborted = run_git(m_folder, { "rebase", "--abort" }, GitRunOptions { .programs = m_programs });
        // If the abort failed or HEAD is elsewhere, the stash is left untouched rather than
        // applied to a half-finished rebase, and the error tells the user where the changes are.
        if (!aborted || !aborted->success || git_stdout(context, { "rev-parse", "--verify", "-q", "HEAD" }) != before)
            return std::unexpected(error + (aside ? std::string(kept_note) : std::string()));
        // A cancel or stall is reported as such, even if the rebase also had conflicts at that
        // point.
        if (output.stopped != GitStop::None)
            return put_back(std::move(error));
        return put_back(file_list_phrase(conflicted)
            + " changed both on this computer and on the remote, so Velk stopped the pull and put everything back. "
              "Nothing was published, and anything just committed stays committed on this computer.\n\n"
            + error);
    }
    if (!aside)
        return {};
    // The pull succeeded, but the publish goes on only if the set-aside changes return cleanly.
    // Both other outcomes return an error, so run never reaches the push.
    auto back = put_back_changes(m_folder, *aside, m_programs);
    if (back.outcome == PutBack::Clean)
        return {};
    if (back.outcome == PutBack::Overlap)
        return std::unexpected("Your unpublished edits to " + file_list_phrase(back.overlap)
            + " overlap with changes on the remote; Velk put them back as they were and published nothing.");
    return std::unexpected("Your unpublished edits to " + file_list_phrase(back.overlap)
        + " overlap with changes on the remote, and Velk could not put them back. Nothing was published. They are "
          "safe in git's stash, as \"autostash\": run `git stash pop` in a terminal in "
        + text::lossy_utf8(m_folder.string()) + " to get them back.");
}

std::expected<void, std::string> Publish::push(PublishTarget const& target)
{
    auto output = VELK_TRY(run_git(m_folder, target.push, network()));
    auto text = process_output_text(output);
    if (!text.empty())
        m_log += "[push] " + text + "\n";
    // Tested before success, so a stopped push gets its own sentence instead of being reported as
    // a failure with git's partial text.
    if (output.stopped != GitStop::None)
        return std::unexpected(stopped(output.stopped, target.remote));
    if (!output.success)
        return std::unexpected("push failed:\n" + text);
    return {};
}

std::expected<std::string, std::string> Publish::run(PublishTarget const& target, std::string const& message,
    std::optional<std::vector<std::string>> const& only)
{
    // Only the commit step's error goes through failure. The pull and push steps check how their
    // network run was stopped and word a cancel themselves.
    if (auto committed = commit(message, only); !committed)
        return std::unexpected(failure(committed.error()));
    VELK_TRY_VOID(pull(target));
    VELK_TRY_VOID(push(target));
    // A member is not moved implicitly on return, so without std::move the log would be copied.
    return std::move(m_log);
}

}

std::expected<std::string, std::string> git_sync(std::string const& root, std::string const& message,
    std::optional<std::vector<std::string>> const& only, std::chrono::milliseconds stall_limit)
{
    auto folder = VELK_TRY(vault::resolve_in_project(root));
    // Taken before waiting for the repository, so a cancel meanwhile stops this publish before it starts.
    auto const ticket = take_cancel_ticket();
    // Held until the function returns, so the consent check, the target lookup and all three steps
    // run under one lock.
    std::lock_guard lock(GIT_LOCK);
    if (is_cancelled(ticket))
        return std::unexpected(std::string(cancelled_sentence));
    // Comes before the target lookup because that lookup already runs git and needs to know which
    // programs are allowed.
    auto programs = VELK_TRY(programs_for_publishing(folder, "Nothing was published."));
    auto target = VELK_TRY(publish_target(PullGit { folder, {}, programs }));
    // A message of nothing but white space gets the dated default. Any other message is passed on
    // untrimmed.
    auto const commit_message = text::trim_unicode_space(message).empty()
        ? default_commit_message(std::chrono::system_clock::now())
        : message;
    return Publish(folder, programs, ticket, stall_limit).run(target, commit_message, only);
}

}
