/*
 * Answers questions about a repository's state by running git through git_stdout and turning what
 * it prints into a label or a list; a run that gives no output falls back to an empty result, so
 * callers cannot tell a failure from nothing found.
 */
#include "site/git_probes.hpp"

#include "site/git_status_parse.hpp"

#include "text/utf8_text.hpp"

#include <array>
#include <sstream>
#include <utility>

namespace velk::site {

std::optional<std::string> operation_in_progress(PullGit const& context)
{
    static constexpr std::array<std::pair<char const*, char const*>, 5> markers { {
        { "rebase-merge", "a rebase" },
        { "rebase-apply", "a rebase" },
        { "MERGE_HEAD", "a merge" },
        { "CHERRY_PICK_HEAD", "a cherry-pick" },
        { "REVERT_HEAD", "a revert" },
    } };
    // The first marker found decides the label, which Publish::pull compares with the exact text
    // "a rebase".
    for (auto [name, label] : markers) {
        auto path = git_stdout(context, { "rev-parse", "--git-path", name });
        if (!path)
            continue;
        // A relative answer is joined to the context's folder, an absolute one replaces it. The
        // error code keeps exists from throwing.
        std::error_code error;
        if (std::filesystem::exists(context.dir / *path, error))
            return label;
    }
    return std::nullopt;
}

std::vector<std::string> unmerged(PullGit const& context)
{
    // With -z git ends each name with NUL and leaves it unquoted, so unusual characters survive.
    return split_nul(git_stdout(context, { "diff", "--name-only", "--diff-filter=U", "-z" }).value_or(""));
}

std::vector<std::string> remote_names(PullGit const& context)
{
    std::vector<std::string> remotes;
    std::istringstream listed(git_stdout(context, { "remote" }).value_or(""));
    for (std::string line; std::getline(listed, line);) {
        if (!text::trim_unicode_space(line).empty())
            remotes.push_back(line);
    }
    return remotes;
}

std::vector<std::string> changed_between(PullGit const& context, std::string const& commit)
{
    return split_nul(git_stdout(context, { "diff", "--name-only", "-z", commit, "HEAD" }).value_or(""));
}

}
