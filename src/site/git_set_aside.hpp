#pragma once

#include "site/git_runner.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Uncommitted changes to tracked files set aside while a publish pulls, the way git's own automatic stash
// does, but put back with the index as it was: what was staged stays staged.
namespace velk::site {

struct SetAside {
    // The stash commit, also kept in the stash list as "autostash" until it is put back cleanly.
    std::string stash;
    // HEAD when the changes were set aside.
    std::string head;
};

// Stores the staged and unstaged changes to tracked files in the stash list and resets them to HEAD;
// untracked files stay. Nothing when there is nothing to set aside. Fails with the runner's or git's text.
std::expected<std::optional<SetAside>, std::string> set_aside_changes(std::filesystem::path const& dir,
    RepositoryPrograms programs);

enum class PutBack {
    // Applied with its index and dropped from the stash list.
    Clean,
    // The changes overlap with what the pull brought: the branch is back at `head` with the changes on it as
    // they were, and the stash entry stays. `overlap` names the files.
    Overlap,
    // They could not be applied even there: the stash entry stays for the user to apply.
    Kept,
};

struct PutBackResult {
    PutBack outcome { PutBack::Clean };
    std::vector<std::string> overlap;
};

// Applies the changes set aside on the current HEAD. When they do not apply cleanly, puts the branch back at
// the HEAD they were set aside from and applies them there.
PutBackResult put_back_changes(std::filesystem::path const& dir, SetAside const& aside, RepositoryPrograms programs);

}
