#pragma once

#include "site/git_runner.hpp"

#include <optional>
#include <string>
#include <vector>

// The questions publish and pull ask a repository before and after they change it. A git run that fails or
// cannot start counts as "nothing".
namespace velk::site {

// "a rebase", "a merge", "a cherry-pick" or "a revert" while git is in the middle of one.
std::optional<std::string> operation_in_progress(PullGit const& context);

// Paths with unresolved conflicts, relative to the repository's top folder.
std::vector<std::string> unmerged(PullGit const& context);

// The names of the repository's remotes, in git's order.
std::vector<std::string> remote_names(PullGit const& context);

// Paths that differ between `commit` and HEAD, relative to the repository's top folder.
std::vector<std::string> changed_between(PullGit const& context, std::string const& commit);

}
