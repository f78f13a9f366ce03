/*
 * Carries uncommitted changes to tracked files across a pull in a stash commit. set_aside_changes
 * creates that commit, lists it and resets the work tree, in this order, and returns its hash with
 * the HEAD of that moment. put_back_changes needs both: it applies the stash on the current HEAD
 * and, if that fails, goes back to the old one.
 */
#include "site/git_set_aside.hpp"

#include "site/git_probes.hpp"
#include "site/git_status_parse.hpp"

#include <algorithm>
#include <sstream>

namespace velk::site {

namespace {

// Drops git's output, for steps where a failure only picks the next branch.
bool ran(std::filesystem::path const& dir, std::vector<std::string> const& args, RepositoryPrograms programs)
{
    auto output = run_git(dir, args, GitRunOptions { .programs = programs });
    return output && output->success;
}

// Removes the stash entry of `stash` from the list, wherever it now stands.
void drop_entry(PullGit const& git, std::string const& stash)
{
    // The list runs from newest to oldest, so the line number is the N of "stash@{N}", the form
    // "drop" needs. A failed listing reads as empty and drops nothing.
    std::istringstream listed(git_stdout(git, { "stash", "list", "--format=%H" }).value_or(""));
    int index = 0;
    for (std::string line; std::getline(listed, line); ++index) {
        if (line == stash) {
            ran(git.dir, { "stash", "drop", "-q", "stash@{" + std::to_string(index) + "}" }, git.programs);
            return;
        }
    }
}

// The files both changed in the stash and changed by what came in since it was made.
std::vector<std::string> overlap_paths(PullGit const& git, SetAside const& aside)
{
    // The first parent of a stash commit is the HEAD it was made on, so this diff holds just the
    // user's changes.
    auto mine = split_nul(git_stdout(git, { "diff", "--name-only", "-z", aside.stash + "^1", aside.stash }).value_or(""));
    auto theirs = changed_between(git, aside.head);
    std::vector<std::string> both;
    for (auto const& path : mine) {
        if (std::ranges::find(theirs, path) != theirs.end())
            both.push_back(path);
    }
    return both;
}

}

std::expected<std::optional<SetAside>, std::string> set_aside_changes(std::filesystem::path const& dir,
    RepositoryPrograms programs)
{
    PullGit git { dir, {}, programs };
    // Without branch headers, empty output means no tracked file has changed.
    auto status = git_stdout(git, { "status", "--porcelain=v2", "-z", "--untracked-files=no" });
    if (!status || status->empty())
        return std::nullopt;
    // Fails in a repository without a commit, where a stash has nothing to build on.
    auto head = git_stdout(git, { "rev-parse", "--verify", "-q", "HEAD" });
    if (!head)
        return std::nullopt;
    auto failed = [](GitOutput const& output) {
        return std::unexpected("stash failed:\n" + process_output_text(output));
    };
    // "create" only writes the commit and prints its hash; the stash list and the work tree stay
    // as they are.
    auto created = run_git(dir, { "stash", "create", "autostash" }, GitRunOptions { .programs = programs });
    if (!created)
        return std::unexpected(created.error());
    if (!created->success)
        return failed(*created);
    auto stash = created->standard_output;
    while (!stash.empty() && (stash.back() == '\n' || stash.back() == '\r'))
        stash.pop_back();
    if (stash.empty())
        return std::nullopt;
    // In the stash list before the work tree is touched, so nothing is lost whatever happens next.
    auto stored = run_git(dir, { "stash", "store", "-m", "autostash", stash }, GitRunOptions { .programs = programs });
    if (!stored)
        return std::unexpected(stored.error());
    if (!stored->success)
        return failed(*stored);
    // If this fails, the entry is already listed and the changes can be applied from there.
    auto reset = run_git(dir, { "reset", "--hard", "-q" }, GitRunOptions { .programs = programs });
    if (!reset)
        return std::unexpected(reset.error());
    if (!reset->success)
        return failed(*reset);
    return SetAside { stash, *head };
}

PutBackResult put_back_changes(std::filesystem::path const& dir, SetAside const& aside, RepositoryPrograms programs)
{
    PullGit git { dir, {}, programs };
    auto apply = [&] { return ran(dir, { "stash", "apply", "--index", "-q", aside.stash }, programs); };
    if (apply()) {
        drop_entry(git, aside.stash);
        return { PutBack::Clean, {} };
    }
    // Conflicts are read before the reset below clears them from the index.
    PutBackResult result { PutBack::Kept, unmerged(git) };
    // git can refuse to apply without leaving a conflict; the files changed on both sides then
    // stand in.
    if (result.overlap.empty())
        result.overlap = overlap_paths(git, aside);
    // The stash was made on this commit, so it should fit there. Kept stands if either command
    // fails, and neither outcome drops the entry.
    if (ran(dir, { "reset", "--hard", "-q", aside.head }, programs) && apply())
        result.outcome = PutBack::Overlap;
    return result;
}

}
