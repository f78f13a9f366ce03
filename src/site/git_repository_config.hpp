#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A site folder may come from someone else, and so may its repository's own configuration: settings in
// .git/config (or a file it includes) can make git run any program. This is what Velk reads of git's
// configuration to tell those settings apart from the user's own, and what it gives git to switch them off.
namespace velk::site {

// One entry of git's configuration, as `git config --list --show-scope` prints it.
struct ConfigEntry {
    // "system", "global", "local", "worktree" or "command".
    std::string scope;
    // Section and name lower-cased, a subsection as written: "filter.Mark.clean".
    std::string key;
    std::string value;
};

// Parses the output of `git config --list --show-scope -z`. An entry without a value reads as the empty text.
std::vector<ConfigEntry> parse_config_list(std::string_view output);

// The entry comes from the repository: its configuration file, a worktree's, or a file either includes.
bool from_repository(ConfigEntry const& entry);

// A setting of the repository's own configuration that makes git run a program, and what it names.
struct RepositoryProgram {
    std::string key;
    std::string value;

    bool operator==(RepositoryProgram const&) const = default;
};

// The repository's own settings that name programs git may run while publishing or pulling, in the order
// git read them: hooks folders, commands for filters, diffs, merges, signing, ssh, proxies, credentials and
// remotes, remote addresses allowed to run commands, and the files the configuration includes.
std::vector<RepositoryProgram> repository_programs(std::vector<ConfigEntry> const& entries);

// Settings and environment given to git over its configuration so that it runs no hook and none of the
// programs the repository's own configuration names: the user's own value where the user set one, a value
// that runs nothing otherwise.
struct ConfigOverrides {
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::pair<std::string, std::string>> environment;
    // Options for a fetch, for what no setting can replace: git takes the first upload-pack command it reads.
    std::vector<std::string> fetch_options;
};

ConfigOverrides background_overrides(std::vector<ConfigEntry> const& entries);

}
