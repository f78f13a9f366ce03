/*
 * Runs git as a child process and shapes its output for the callers. Most of the work goes through
 * run_git, which builds the request, reads the configuration when repository programs are off or a
 * remote is involved, turns it into overrides, and maps how the child ended to GitOutput. The
 * other runners wrap it and differ in what they log and how they report a failure. read_git_config
 * starts git by itself, because run_git depends on its answer.
 */
#include "site/git_runner.hpp"

#include "files/error_text.hpp"
#include "platform/child_process.hpp"
#include "site/git_repository_config.hpp"
#include "site/git_status_parse.hpp"
#include "site/tool_env.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unordered_set>

namespace velk::site {

// No function here locks it, so the caller does, once: a std::mutex must not be locked again by
// the thread that holds it.
std::mutex GIT_LOCK;

namespace {

// Configuration given on git's command line ahead of the caller's arguments: no askpass program and no
// credential helper that may open a window.
std::vector<std::string> const quiet_config { "-c", "core.askPass=", "-c", "credential.interactive=false" };

// Cuts only CR and LF, so a name ending in a space keeps it: "a b \r\n" becomes "a b ".
std::string trim_line_ends(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// For the transcript only: nothing is quoted, so an argument with a space in it reads as two.
std::string joined(std::vector<std::string> const& args)
{
    std::string out;
    for (auto const& arg : args) {
        if (!out.empty())
            out += ' ';
        out += arg;
    }
    return out;
}

}

// Starts its child directly, since going through run_git would call back into this function. A
// failed start and a failed exit both give the empty list, which then reads as no settings at all.
std::vector<ConfigEntry> read_git_config(std::filesystem::path const& dir)
{
    platform::ChildRequest request;
    request.program = "git";
    // With "-z" entries end in NUL, so a value that holds line feeds stays in one piece.
    request.arguments = { "config", "--list", "--show-scope", "-z" };
    request.working_dir = dir;
    request.set_env = { { "GIT_TERMINAL_PROMPT", "0" }, { "LC_ALL", "C" } };
    apply_tool_env(request);
    request.group = platform::ProcessGroup::OwnSession;
    request.capture_stderr = false;
    auto finished = platform::run_child(request);
    if (!finished || !finished->status.success())
        return {};
    return parse_config_list(finished->standard_output);
}

namespace {

// ssh in batch mode fails at once where it would ask for a password, a passphrase or a new host key. An ssh
// command the user chose (in the environment, or in configuration git will use) is left as it is.
bool wants_batch_ssh(std::vector<ConfigEntry> const& config, RepositoryPrograms programs)
{
    // A variable that is set but empty counts as a choice too, as getenv returns non-null for it.
    if (std::getenv("GIT_SSH_COMMAND") || std::getenv("GIT_SSH"))
        return false;
    // With programs off, an ssh command from the repository does not count, so batch mode is still
    // asked for. With programs allowed it counts and keeps its place.
    return std::ranges::none_of(config, [&](ConfigEntry const& entry) {
        return entry.key == "core.sshcommand" && (programs == RepositoryPrograms::Allowed || !from_repository(entry));
    });
}

// Settings given to git through the environment rather than "-c", so that no key is misread: a subsection
// may hold "=". Entries the user's environment already gives come first and stay.
void add_config_env(platform::ChildRequest& request, std::vector<std::pair<std::string, std::string>> const& settings)
{
    // Numbering continues after the user's own entries: with a count of 2 in the environment and
    // three settings, the new keys end in 2, 3 and 4 and the count becomes 5. A count that does
    // not start with a number reads as 0.
    std::size_t base = 0;
    if (char const* count = std::getenv("GIT_CONFIG_COUNT"))
        base = std::strtoul(count, nullptr, 10);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        request.set_env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(base + i), settings[i].first);
        request.set_env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(base + i), settings[i].second);
    }
    // git reads only as many pairs as this count names, so it has to cover the user's pairs and
    // the new ones.
    request.set_env.emplace_back("GIT_CONFIG_COUNT", std::to_string(base + settings.size()));
}

std::string decoded_end_trimmed(std::string const& bytes)
{
    return std::string(text::trim_end_unicode_space(text::lossy_utf8(bytes)));
}

// lstat looks at a link itself, so a link whose target is gone still exists here. Trailing slashes
// go first, because "link/" would make the system follow the link.
bool exists_in_work_tree(std::filesystem::path const& dir, std::string path)
{
    while (path.ends_with('/'))
        path.pop_back();
    struct stat info {};
    return !path.empty() && ::lstat((dir / path).c_str(), &info) == 0;
}

}

std::expected<GitOutput, std::string> run_git(std::filesystem::path const& dir, std::vector<std::string> const& args,
    GitRunOptions const& options)
{
    GitOutput output;
    // No child is started, so `success` stays false and both streams stay empty; `stopped` is what
    // tells this from a failed run.
    if (options.cancel && is_cancelled(*options.cancel)) {
        output.stopped = GitStop::Cancelled;
        return output;
    }
    platform::ChildRequest request;
    request.program = "git";
    // "-c" belongs to git itself and must stand before the subcommand, which is why the caller's
    // arguments follow.
    request.arguments = quiet_config;
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.working_dir = dir;
    request.set_env = {
        { "GIT_TERMINAL_PROMPT", "0" },
        { "GCM_INTERACTIVE", "never" },
        { "GIT_ASKPASS", "" },
        { "SSH_ASKPASS_REQUIRE", "never" },
        { "LC_ALL", "C" },
    };
    apply_tool_env(request);
    // ssh reads this variable on its own, so emptying GIT_ASKPASS for git would not reach it.
    request.remove_env.emplace_back("SSH_ASKPASS");
    bool const background = options.programs == RepositoryPrograms::Off;
    // Reading the configuration costs a second git process, so an allowed run that stays local
    // skips it.
    if (background || options.network) {
        auto config = read_git_config(dir);
        if (background) {
            auto overrides = background_overrides(config);
            add_config_env(request, overrides.settings);
            if (!args.empty() && args.front() == "fetch") {
                // The four words of quiet_config and "fetch" take indexes 0 to 4, so the options
                // go in at index 5, ahead of the remote and refspecs.
                auto after_fetch = request.arguments.begin() + static_cast<std::ptrdiff_t>(quiet_config.size() + 1);
                request.arguments.insert(after_fetch, overrides.fetch_options.begin(), overrides.fetch_options.end());
            }
            request.set_env.insert(request.set_env.end(), overrides.environment.begin(), overrides.environment.end());
        }
        if (options.network && wants_batch_ssh(config, options.programs))
            request.set_env.emplace_back("GIT_SSH_COMMAND", "ssh -o BatchMode=yes");
    }
    request.input = options.input;
    request.group = platform::ProcessGroup::OwnSession;
    request.time_limit = options.time_limit;
    // Both callbacks hold a reference to the watch, so it must outlive run_child; its reason is
    // read after the child has ended.
    GitWatch watch(options.stall_limit, options.cancel);
    request.started = [&watch](pid_t pid) { watch.started(pid); };
    if (options.stall_limit || options.cancel)
        request.should_stop = [&watch] { return watch.poll(); };
    auto finished = platform::run_child(request);
    if (!finished)
        return std::unexpected("failed to run git: " + files::system_error_text(finished.error()));
    output.success = finished->status.success();
    output.standard_output = std::move(finished->standard_output);
    output.standard_error = std::move(finished->standard_error);
    // The time limit is tested first and wins if both flags are set.
    if (finished->timed_out)
        output.stopped = GitStop::TimeLimit;
    else if (finished->stopped)
        output.stopped = watch.reason();
    return output;
}

// The other options keep their defaults: repository programs are off, and no time limit, stall
// limit or cancellation applies.
std::expected<GitOutput, std::string> run_git_with_input(std::filesystem::path const& dir,
    std::vector<std::string> const& args, std::string input)
{
    return run_git(dir, args, GitRunOptions { .input = std::move(input) });
}

std::string process_output_text(GitOutput const& output)
{
    auto text = decoded_end_trimmed(output.standard_output);
    auto error = decoded_end_trimmed(output.standard_error);
    if (!error.empty()) {
        if (!text.empty())
            text += '\n';
        text += error;
    }
    return text;
}

// A successful run that printed nothing gives an empty string, not nullopt, so callers can tell
// "no output" from "failed".
std::optional<std::string> git_stdout(PullGit const& context, std::vector<std::string> const& args)
{
    auto output = run_git(context.dir, args, GitRunOptions { .programs = context.programs });
    if (!output || !output->success)
        return std::nullopt;
    return trim_line_ends(text::lossy_utf8(output->standard_output));
}

// The log is written before the result is judged, so a failing step's output lands in both the log
// and the error. A git that could not be run leaves the log as it was.
std::expected<void, std::string> git_step(std::string& log, std::filesystem::path const& dir, std::string const& step,
    std::vector<std::string> const& args, GitRunOptions const& options)
{
    auto output = run_git(dir, args, options);
    if (!output)
        return std::unexpected(output.error());
    auto text = process_output_text(*output);
    if (!text.empty())
        log += "[" + step + "] " + text + "\n";
    if (!output->success)
        return std::unexpected(step + " failed:\n" + text);
    return {};
}

std::expected<void, std::string> git_step_with_input(std::string& log, std::filesystem::path const& dir,
    std::string input, std::string const& step, std::vector<std::string> const& args, GitRunOptions options)
{
    options.input = std::move(input);
    return git_step(log, dir, step, args, options);
}

// A non-zero exit is logged and returned as a value for the caller to judge; a git that could not
// be run leaves no trace in the transcript.
std::expected<GitOutput, std::string> git_logged(PullGit& context, std::vector<std::string> const& args,
    GitRunOptions options)
{
    options.programs = context.programs;
    auto output = run_git(context.dir, args, options);
    if (!output)
        return output;
    context.log += "$ git " + joined(args) + "\n";
    auto text = process_output_text(*output);
    if (!text.empty())
        context.log += text + "\n";
    return output;
}

// Stages first, then commits, and stops at the first step that fails. When the commit fails, what
// "add" staged remains in the index.
std::expected<void, std::string> git_add_and_commit(std::string& log, std::filesystem::path const& dir,
    std::string const& message, std::vector<std::string> const& paths, GitRunOptions const& options)
{
    auto nul_list = [](std::vector<std::string> const& list) {
        std::string input;
        for (auto const& path : list)
            input += path + '\0';
        return input;
    };
    // "add" refuses a path it cannot find anywhere, and the old side of a staged rename or deletion is gone
    // from both the work tree and the index. "commit --only" still finds it in HEAD and records it.
    std::unordered_set<std::string> deleted;
    // git prints these relative to the folder it runs in, like `paths`, so the two compare
    // directly. If the listing fails the set stays empty, and vanished paths go to the commit
    // unstaged.
    if (auto listed = run_git(dir, { "ls-files", "-z", "--deleted" }, options); listed && listed->success) {
        for (auto& path : split_nul(listed->standard_output))
            deleted.insert(std::move(path));
    }
    auto in_index_only = [&](std::string path) {
        while (path.ends_with('/'))
            path.pop_back();
        if (deleted.contains(path))
            return true;
        // The slash keeps neighbours apart: "docs" matches a deleted "docs/a.md" but not
        // "docs2/a.md".
        auto folder = path + "/";
        return std::ranges::any_of(deleted, [&](std::string const& entry) { return entry.starts_with(folder); });
    };
    std::vector<std::string> stageable;
    for (auto const& path : paths) {
        if (exists_in_work_tree(dir, path) || in_index_only(path))
            stageable.push_back(path);
    }
    if (!stageable.empty()) {
        // Literal pathspecs keep a name such as "[a]*.md" from matching other files, and "-A"
        // stages deletions as well as new content.
        auto added = git_step_with_input(log, dir, nul_list(stageable), "add",
            { "--literal-pathspecs", "add", "-A", "--pathspec-from-file=-", "--pathspec-file-nul" }, options);
        if (!added)
            return added;
    }
    // Takes the full `paths`, not `stageable`, so that the vanished ones are recorded as well.
    return git_step_with_input(log, dir, nul_list(paths), "commit",
        { "--literal-pathspecs", "commit", "-m", message, "--only", "--pathspec-from-file=-", "--pathspec-file-nul" },
        options);
}

}
