#include "site/git_status.hpp"

#include "lib/try.hpp"
#include "site/git_runner.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>

namespace velk::site {

namespace {

// The content folder and the site's public folder; nothing when the content folder is not in the project or
// not in git, so that then nothing is marked outside.
InsidePrefixes inside_prefixes(std::filesystem::path const& root, std::optional<std::string> const& content)
{
    if (!content)
        return std::nullopt;
    auto folder = vault::resolve_in_project(*content);
    if (!folder)
        return std::nullopt;
    auto content_prefix = git_show_prefix(*folder);
    if (!content_prefix)
        return std::nullopt;
    std::vector<std::string> prefixes { *content_prefix };
    if (auto site_prefix = git_show_prefix(root))
        prefixes.push_back(*site_prefix + "public/");
    return prefixes;
}

// Whether the untracked folder `path` holds the content or public folder: git lists a folder it knows nothing
// of as one entry, which would put the notes inside it among the site code.
bool holds_an_inside_folder(InsidePrefixes const& prefixes, GitChange const& change)
{
    if (!prefixes || change.status != "untracked" || !change.path.ends_with('/'))
        return false;
    return std::ranges::any_of(*prefixes, [&](std::string const& prefix) {
        return prefix.size() > change.path.size() && prefix.starts_with(change.path);
    });
}

// Lists each untracked folder that holds the content or public folder file by file, so its notes count as
// content and the rest as site code. A folder that cannot be listed stays as git gave it.
void expand_folders_holding_content(std::filesystem::path const& folder, InsidePrefixes const& prefixes, GitStatus& status)
{
    std::vector<GitChange> changes;
    for (auto& change : status.changes) {
        if (!holds_an_inside_folder(prefixes, change)) {
            changes.push_back(std::move(change));
            continue;
        }
        auto listed = run_git(folder, { "status", "--porcelain=v2", "-z", "--untracked-files=all", "--", ":(top,literal)" + change.path });
        if (!listed || !listed->success) {
            changes.push_back(std::move(change));
            continue;
        }
        // A folder git does not track holds untracked files only.
        for (auto& file : parse_porcelain_status(text::lossy_utf8(listed->standard_output), prefixes).changes)
            changes.push_back(std::move(file));
    }
    status.changes = std::move(changes);
}

}

std::optional<std::string> git_show_prefix(std::filesystem::path const& dir)
{
    return git_stdout(PullGit { dir, {} }, { "rev-parse", "--show-prefix" });
}

std::expected<GitStatus, std::string> git_status(std::string const& root, std::optional<std::string> const& content)
{
    auto folder = VELK_TRY(vault::resolve_in_project(root));
    auto output = VELK_TRY(run_git(folder, { "status", "--porcelain=v2", "--branch", "-z" }));
    if (!output.success) {
        auto error = text::lossy_utf8(output.standard_error);
        if (text::ascii_lower(error).find("not a git repository") != std::string::npos)
            return std::unexpected("not a git repository");
        return std::unexpected("git status failed: " + std::string(text::trim_unicode_space(error)));
    }
    auto prefixes = inside_prefixes(folder, content);
    auto status = parse_porcelain_status(text::lossy_utf8(output.standard_output), prefixes);
    expand_folders_holding_content(folder, prefixes, status);
    return status;
}

}
