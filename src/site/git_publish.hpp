#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace velk::site {

// Publishes the site in one step: commits every change, or exactly the `only` paths (relative to the
// repository's top folder), pulls with rebase and git's automatic stash, and pushes. Answers the step log; a
// pull that stops on a conflict is put back and the files are named.
std::expected<std::string, std::string> git_sync(std::string const& root, std::string const& message,
    std::optional<std::vector<std::string>> const& only);

}
