#pragma once

#include "site/git_runner.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk::site {

// Where a publish sends the current branch, worked out before anything is committed.
struct PublishTarget {
    // The remote's name, for messages.
    std::string remote;
    // The arguments of the pull step; nothing when there is nothing to pull yet (the remote has no such
    // branch as far as git knows).
    std::optional<std::vector<std::string>> pull;
    // The arguments of the push step.
    std::vector<std::string> push;
};

// The branch's upstream when it has one. Without one, and with exactly one remote, that remote: the pull
// takes its branch of the same name when git has seen one, and the push sets it as the upstream. Otherwise
// the sentence that says why there is nowhere to publish: not a repository, a detached HEAD, no remote, or
// several remotes and no upstream to choose between them.
std::expected<PublishTarget, std::string> publish_target(PullGit const& git);

}
