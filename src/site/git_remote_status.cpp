/*
 * Reports how many commits the current branch and its upstream each have that the other lacks,
 * optionally after a quiet fetch. The fetch runs before the upstream is looked up, so the counts
 * include what it brought. The status is filled step by step and returned as far as it got when
 * there is no branch or no upstream, which is not an error.
 */
#include "site/git_remote_status.hpp"

#include "lib/try.hpp"
#include "site/git_runner.hpp"
#include "site/git_status_parse.hpp"
#include "vault/scope.hpp"

#include <nlohmann/json.hpp>

namespace velk::site {

namespace {

// Nothing of the fetch is shown or logged; only whether it succeeded in time counts.
bool fetch_quietly(PullGit const& context, std::string const& remote, std::chrono::milliseconds limit)
{
    // Gives up at once instead of waiting, so a status request is not held up by a long pull; the
    // counts then come from what git already knows. Once taken, the lock is held until the fetch
    // ends.
    std::unique_lock lock(GIT_LOCK, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    // A cancel from the interface stops this fetch too: a publish or pull the user cancels may be waiting for it.
    auto output = run_git(context.dir, { "fetch", "--quiet", remote },
        GitRunOptions { .time_limit = limit, .network = true, .cancel = take_cancel_ticket() });
    return output && output->success && output->stopped == GitStop::None;
}

}

void to_json(nlohmann::json& json, RemoteStatus const& status)
{
    json = nlohmann::json::object();
    json["branch"] = status.branch;
    json["upstream"] = status.upstream;
    json["ahead"] = status.ahead;
    json["behind"] = status.behind;
    json["fetched"] = status.fetched;
}

std::expected<RemoteStatus, std::string> git_remote_status(std::string const& root, bool fetch,
    std::chrono::milliseconds fetch_limit)
{
    PullGit context { VELK_TRY(vault::resolve_in_project(root)), {} };
    if (!git_stdout(context, { "rev-parse", "--git-dir" }))
        return std::unexpected("not a git repository");
    RemoteStatus status;
    status.branch = git_stdout(context, { "symbolic-ref", "--quiet", "--short", "HEAD" }).value_or("");
    if (status.branch.empty())
        return status;
    auto remote = git_stdout(context, { "config", "--get", "branch." + status.branch + ".remote" });
    // A remote of "." means the upstream is a local branch, so there is nothing to fetch.
    if (fetch && remote && *remote != ".")
        status.fetched = fetch_quietly(context, *remote, fetch_limit);
    auto upstream = git_stdout(context, { "rev-parse", "--abbrev-ref", "@{u}" });
    if (!upstream)
        return status;
    status.upstream = *upstream;
    auto counts = left_right_counts(
        git_stdout(context, { "rev-list", "--left-right", "--count", "HEAD...@{u}" }).value_or(""));
    status.ahead = counts.ahead;
    status.behind = counts.behind;
    return status;
}

}
