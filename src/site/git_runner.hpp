#pragma once

#include "site/git_repository_config.hpp"
#include "site/git_watch.hpp"

#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Every git operation of the core is the `git` program run as a child in a folder of the site: with the tool
// PATH, in its own session without a terminal, with every prompt and credential window switched off, and
// with LC_ALL=C so the callers can match git's English messages. The runners never judge the exit status.
namespace velk::site {

// A finished git child. Neither stream is assumed to be UTF-8.
struct GitOutput {
    // Exited normally with status 0.
    bool success { false };
    std::string standard_output;
    std::string standard_error;
    // Set when git was stopped, together with everything it started, before it ended on its own (or was
    // never started, for an operation already cancelled).
    GitStop stopped { GitStop::None };
};

// Whether git may run the programs that the repository's own configuration names (hooks, filters, ssh
// commands, credential helpers and the like).
enum class RepositoryPrograms {
    // Switched off, and no hook runs: for everything Velk does on its own. The default.
    Off,
    // As git runs them: for a publish or pull the user allowed for this repository.
    Allowed,
};

struct GitRunOptions {
    // Written whole to git's standard input; without it standard input is the null device.
    std::optional<std::string> input;
    // Stops git and the helpers it started (remote helpers, ssh) once this has passed.
    std::optional<std::chrono::milliseconds> time_limit;
    // The run talks to a remote: ssh gets BatchMode unless the user chose an ssh command of their own.
    bool network { false };
    RepositoryPrograms programs { RepositoryPrograms::Off };
    // Stops git once its processes have gone this long without moving a byte or using the processor.
    std::optional<std::chrono::milliseconds> stall_limit;
    // Stops git (or does not start it) once this operation is cancelled.
    std::optional<CancelTicket> cancel;
};

// Runs git with `args` in `dir` and collects both streams. Fails only when git cannot be started or waited
// for: "failed to run git: {}" with the system's text.
std::expected<GitOutput, std::string> run_git(std::filesystem::path const& dir, std::vector<std::string> const& args,
    GitRunOptions const& options = {});

std::expected<GitOutput, std::string> run_git_with_input(std::filesystem::path const& dir,
    std::vector<std::string> const& args, std::string input);

// Every entry of the configuration git sees in `dir`, with where it comes from. Reading it runs nothing; a
// configuration git cannot read (or no git) reads as empty.
std::vector<ConfigEntry> read_git_config(std::filesystem::path const& dir);

// Both streams as one display text: each decoded with invalid UTF-8 replaced and trimmed at its end, joined
// by a line feed when both have something.
std::string process_output_text(GitOutput const& output);

// The working context of pull and remote status: the folder git runs in and the transcript of the runs that
// fetched or changed something, and what git may run there.
struct PullGit {
    std::filesystem::path dir;
    std::string log;
    RepositoryPrograms programs { RepositoryPrograms::Off };
};

// Standard output of a successful run without its trailing line ends; nothing when git failed or could not
// start.
std::optional<std::string> git_stdout(PullGit const& context, std::vector<std::string> const& args);

// One step of a publish or commit: appends "[step] output" to `log` when git printed something and fails
// with "{step} failed:\n{output}" when git did.
std::expected<void, std::string> git_step(std::string& log, std::filesystem::path const& dir, std::string const& step,
    std::vector<std::string> const& args, GitRunOptions const& options = {});

std::expected<void, std::string> git_step_with_input(std::string& log, std::filesystem::path const& dir,
    std::string input, std::string const& step, std::vector<std::string> const& args, GitRunOptions options = {});

// Runs git with the context's programs (over those of `options`) and records "$ git args" and its output in
// the context's transcript.
std::expected<GitOutput, std::string> git_logged(PullGit& context, std::vector<std::string> const& args,
    GitRunOptions options = {});

// Commits exactly `paths` (taken literally, relative to `dir`) with `message`; every other change, staged or
// not, stays where it is. Only paths that exist in the work tree or the index are staged first, so the
// vanished side of a staged rename or deletion commits instead of failing to match.
std::expected<void, std::string> git_add_and_commit(std::string& log, std::filesystem::path const& dir,
    std::string const& message, std::vector<std::string> const& paths, GitRunOptions const& options = {});

// Held by every operation that changes a repository (publish, pull, the theme update's writing steps) from
// its first git command to its end; remote status only tries it for its fetch.
extern std::mutex GIT_LOCK;

}
