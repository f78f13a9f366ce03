#include "site/git_publish.hpp"

#include "lib/try.hpp"
#include "site/git_messages.hpp"
#include "site/git_probes.hpp"
#include "site/git_runner.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <chrono>

namespace velk::site {

namespace {

std::expected<void, std::string> commit_changes(std::string& log, std::filesystem::path const& folder,
    std::string const& message, std::optional<std::vector<std::string>> const& only)
{
    if (!only) {
        VELK_TRY_VOID(git_step(log, folder, "add", { "add", "-A" }));
        auto staged = VELK_TRY(run_git(folder, { "diff", "--cached", "--quiet" }));
        if (staged.success) {
            log += "[commit] skipped (nothing staged)\n";
            return {};
        }
        return git_step(log, folder, "commit", { "commit", "-m", message });
    }
    if (only->empty()) {
        log += "[commit] skipped (nothing selected)\n";
        return {};
    }
    // The chosen paths are relative to the repository's top folder, as git status prints them, so they are
    // staged and committed from there: a site in a sub-folder would otherwise match none of them.
    auto top = folder;
    if (auto shown = run_git(folder, { "rev-parse", "--show-toplevel" }); shown && shown->success) {
        auto& path = shown->standard_output;
        while (path.ends_with('\n'))
            path.pop_back();
        top = path;
    }
    return git_add_and_commit(log, top, message, *only);
}

}

std::expected<std::string, std::string> git_sync(std::string const& root, std::string const& message,
    std::optional<std::vector<std::string>> const& only)
{
    auto folder = VELK_TRY(vault::resolve_in_project(root));
    std::lock_guard lock(GIT_LOCK);
    auto const commit_message = text::trim_unicode_space(message).empty()
        ? default_commit_message(std::chrono::system_clock::now())
        : message;
    std::string log;
    VELK_TRY_VOID(commit_changes(log, folder, commit_message, only));

    auto pulled = git_step(log, folder, "pull", { "pull", "--rebase", "--autostash" }, GitRunOptions { .network = true });
    if (!pulled) {
        PullGit context { folder, {} };
        if (operation_in_progress(context) != "a rebase")
            return std::unexpected(pulled.error());
        auto conflicted = unmerged(context);
        auto aborted = run_git(folder, { "rebase", "--abort" });
        if (!aborted || !aborted->success)
            return std::unexpected(pulled.error());
        return std::unexpected(file_list_phrase(conflicted)
            + " changed both on this computer and on the remote, so Velk stopped the pull and put everything back. "
              "Nothing was published, and anything just committed stays committed on this computer.\n\n"
            + pulled.error());
    }
    VELK_TRY_VOID(git_step(log, folder, "push", { "push" }, GitRunOptions { .network = true }));
    return log;
}

}
