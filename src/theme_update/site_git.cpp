/*
 * Answers questions about the site's git state by running git and parsing its output, and checks
 * release paths before they are written to. The repository and HEAD checks come first in
 * uncommitted, so a site without a commit gets the needs-git message rather than a list. Paths
 * leave these functions relative to the site's folder, which may lie below the repository's root,
 * so results from different functions can be compared directly.
 */
#include "theme_update/site_git.hpp"

#include "lib/try.hpp"
#include "site/git_runner.hpp"
#include "site/git_status_parse.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace velk::theme_update {

namespace {

// Only line ends go, since a folder name in git's answer may itself end in a space.
std::string without_trailing_line_ends(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Standard output of a successful run, decoded leniently; the runner's message or git's output otherwise.
std::expected<std::string, std::string> git_output(std::filesystem::path const& root,
    std::vector<std::string> const& args)
{
    auto output = VELK_TRY(site::run_git(root, args));
    if (!output.success)
        return std::unexpected(site::process_output_text(output));
    // Nothing is trimmed here, unlike in require_git_repo, because the callers split this output
    // at NUL characters.
    return text::lossy_utf8(output.standard_output);
}

}

std::expected<std::string, std::string> require_git_repo(std::filesystem::path const& root,
    std::vector<std::string> const& args)
{
    auto output = VELK_TRY(site::run_git(root, args));
    if (!output.success) {
        auto message = site::process_output_text(output);
        // Compared in lower case, so the capital letters in git's wording do not matter. Other
        // failures keep git's own text.
        if (text::ascii_lower(message).find("not a git repository") != std::string::npos)
            return std::unexpected(std::string(NEEDS_GIT_MESSAGE));
        return std::unexpected(std::move(message));
    }
    return without_trailing_line_ends(text::lossy_utf8(output.standard_output));
}

std::expected<std::string, std::string> require_git_head(std::filesystem::path const& root)
{
    auto head = require_git_repo(root, { "rev-parse", "--verify", "-q", "HEAD" });
    if (!head || head->empty())
        return std::unexpected(std::string(NEEDS_GIT_MESSAGE));
    return head;
}

std::expected<std::map<std::string, bool>, std::string> uncommitted(std::filesystem::path const& root)
{
    VELK_TRY(require_git_head(root));
    // For a site at "sites/blog" in its repository this is "sites/blog/"; for a site at the
    // repository's root it is empty, and every path passes the test below.
    auto const prefix = VELK_TRY(require_git_repo(root, { "rev-parse", "--show-prefix" }));
    // With -z, names arrive unquoted and may hold spaces or line breaks. Asking for all untracked
    // files lists each one, where git would otherwise name just a new folder and a lookup by file
    // path would miss.
    auto const status = VELK_TRY(git_output(root, { "status", "--porcelain=v2", "-z", "--untracked-files=all" }));
    std::map<std::string, bool> changed;
    for (auto const& change : site::parse_porcelain_status(status, std::nullopt).changes) {
        // Status paths start at the repository's root: "sites/blog/src/a.md" becomes "src/a.md",
        // while "docs/a.md" is skipped.
        if (!change.path.starts_with(prefix) || change.path.size() == prefix.size())
            continue;
        changed[change.path.substr(prefix.size())] = change.status != "untracked";
    }
    return changed;
}

std::expected<std::vector<std::string>, std::string> uncommitted_among(std::filesystem::path const& root,
    std::vector<std::string> const& paths)
{
    auto const changed = VELK_TRY(uncommitted(root));
    std::vector<std::string> among;
    // Filters the caller's list rather than the map, which keeps the caller's order and any
    // repeats.
    std::ranges::copy_if(paths, std::back_inserter(among), [&](auto const& path) { return changed.contains(path); });
    return among;
}

std::expected<std::set<std::string>, std::string> tracked_in(std::filesystem::path const& root,
    std::string const& revision)
{
    // Run in a subfolder, ls-tree lists just that folder with paths relative to it, so no prefix
    // has to be removed as in uncommitted.
    auto const listing = VELK_TRY(git_output(root, { "ls-tree", "-r", "-z", "--name-only", revision }));
    auto const paths = site::split_nul(listing);
    return std::set<std::string>(paths.begin(), paths.end());
}

std::expected<std::filesystem::path, std::string> inside_site(std::filesystem::path const& root, std::string_view rel)
{
    auto refuse = [&] { return std::unexpected(std::string(rel) + " is not a path inside the site."); };
    if (rel.empty())
        return refuse();
    auto path = root;
    std::size_t start = 0;
    while (true) {
        auto const end = rel.find('/', start);
        auto const part = rel.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Each part is checked before it is joined, because joining an absolute path would discard
        // the root.
        if (!vault::is_plain_name(part))
            return refuse();
        path /= std::filesystem::path(std::string(part));
        // Returning before the link check exempts the last part: for "src/pages/a.md" only "src"
        // and "src/pages" are examined.
        if (end == std::string_view::npos)
            return path;
        // A folder on the way that is a link could lead outside the site; a missing one is made by the writer.
        struct stat info {};
        // lstat looks at the link itself; stat would follow it and report the folder it points to.
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return refuse();
        start = end + 1;
    }
}

}
