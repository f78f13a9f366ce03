#pragma once

#include "site/git_runner.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace velk::site {

// Everything a pull ended with, good or bad: `outcome` tells the interface what happened and `message` says
// it in a sentence.
struct PullReport {
    std::string outcome;
    // Only for "up-to-date", "fast-forward" and "rebase".
    bool ok { false };
    std::string message;
    // The paths the outcome is about: conflicted or unmerged paths, or untracked files in the way.
    std::vector<std::string> files;
    // Commits brought in by a fast-forward or rebase.
    std::int64_t pulled { 0 };
    // The branch's own commits the upstream lacked before integrating.
    std::int64_t rebased { 0 };
    // Uncommitted changes were set aside for a rebase.
    bool carried { false };
    // Repository-relative paths the pull changed; only for "fast-forward" and "rebase".
    std::vector<std::string> changed;
    std::string branch;
    // "origin/main", or the branch alone for a local upstream.
    std::string upstream;
    // "$ git ..." and the output of every run that fetched or changed something.
    std::string log;
};

void to_json(nlohmann::json&, PullReport const&);

// Brings the upstream's new commits into the current branch, or explains why not. Fails only when `root` is
// not in the open project. Git runs only the programs the repository's own configuration names once the user
// allowed them ("programs" otherwise); the fetch is stopped when the remote sends nothing for `stall_limit`
// ("offline"), and every step when the interface cancels the pull ("cancelled"), with the work tree put back.
std::expected<PullReport, std::string> git_pull(std::string const& root,
    std::chrono::milliseconds stall_limit = network_stall_limit);

// The body of `git_pull` on a folder already checked; the caller holds GIT_LOCK.
PullReport pull_repo(std::filesystem::path const& root, RepositoryPrograms programs, CancelTicket ticket,
    std::chrono::milliseconds stall_limit);

}
