#pragma once

#include "site/git_watch.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace velk::site {

// Publishes the site in one step: commits every change, or exactly the `only` paths (relative to the
// repository's top folder), pulls with rebase, and pushes. Answers the step log.
//
// Before anything is committed it checks that git may run the programs the repository's own configuration
// names (see `programs_for_publishing`) and that there is somewhere to publish to: a branch with an
// upstream, or one remote, which then becomes the upstream. Uncommitted changes left out of the commit are
// set aside for the pull and put back with the index as it was; when they overlap with what the pull brought,
// everything is put back and nothing is published. A pull that stops on a conflict is put back and the files
// are named. The pull and push are stopped, and the work tree put back, when the interface cancels the
// publish or the remote sends nothing for `stall_limit`.
std::expected<std::string, std::string> git_sync(std::string const& root, std::string const& message,
    std::optional<std::vector<std::string>> const& only, std::chrono::milliseconds stall_limit = network_stall_limit);

}
