/*
 * Asks git a chain of questions and turns the answers into argument lists for the pull and push of
 * a publish; it runs neither itself. Each question relies on the one before: a repository, then a
 * branch, then that branch's upstream, and the list of remotes only when the upstream is
 * incomplete. The first question without a usable answer ends the chain with a sentence for the
 * user.
 */
#include "site/git_publish_target.hpp"

#include "site/git_messages.hpp"
#include "site/git_probes.hpp"

#include <algorithm>

namespace velk::site {

std::expected<PublishTarget, std::string> publish_target(PullGit const& git)
{
    if (!git_stdout(git, { "rev-parse", "--git-dir" }))
        return std::unexpected("This folder is not a git repository, so there is nothing to publish to.");
    auto branch = git_stdout(git, { "symbolic-ref", "--quiet", "--short", "HEAD" });
    if (!branch)
        return std::unexpected("This repository is not on a branch (a detached HEAD), so there is no branch to "
                               "publish. Check out a branch in a terminal first. Nothing was committed.");
    // Both halves are needed. A branch with only one of them set counts as unlinked and goes on to
    // the remotes below.
    auto merge = git_stdout(git, { "config", "--get", "branch." + *branch + ".merge" });
    auto remote = git_stdout(git, { "config", "--get", "branch." + *branch + ".remote" });
    if (merge && remote)
        return PublishTarget { *remote, std::vector<std::string> { "pull", "--rebase" }, { "push" } };

    auto const remotes = remote_names(git);
    if (remotes.empty())
        return std::unexpected("This site has no remote to publish to. Add one with `git remote add origin URL`.");
    if (remotes.size() > 1) {
        auto const suggested = std::ranges::find(remotes, "origin") != remotes.end() ? std::string("origin") : remotes.front();
        return std::unexpected("The branch " + *branch
            + " is not linked to a branch on a remote, and this site has more than one remote, so Velk does not know "
              "where to publish it. Run `git push -u "
            + shell_word(suggested) + " " + shell_word(*branch)
            + "` once in a terminal in this folder, then publish again. Nothing was committed.");
    }
    // Exactly one remote is left here, so `front` is valid. The lookup below contacts no server.
    // For "main" on "origin", once refs/remotes/origin/main exists, the pull becomes `pull
    // --rebase origin refs/heads/main`.
    auto const& only_remote = remotes.front();
    PublishTarget target { only_remote, std::nullopt, { "push", "--set-upstream", only_remote, "HEAD" } };
    // The full name keeps a branch that starts with "-" from reading as an option.
    if (git_stdout(git, { "rev-parse", "--verify", "-q", "refs/remotes/" + only_remote + "/" + *branch }))
        target.pull = std::vector<std::string> { "pull", "--rebase", only_remote, "refs/heads/" + *branch };
    return target;
}

}
