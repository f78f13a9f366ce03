#include "site/git_status.hpp"

#include "lib/try.hpp"
#include "site/git_runner.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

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
    return parse_porcelain_status(text::lossy_utf8(output.standard_output), inside_prefixes(folder, content));
}

}
