#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The git questions every step of a theme update asks the site: is it in git with a commit, which files have
// uncommitted changes, which paths a commit tracks, and whether a release path stays inside the site. They
// run git in the site's folder and never change the repository; callers that do change it hold GIT_LOCK.
namespace velk::theme_update {

// The answer for a folder outside any repository, or a repository without a commit yet.
inline constexpr std::string_view NEEDS_GIT_MESSAGE
    = "Theme updates need the site in git, so an update can always be undone. Publish from Velk once first.";

// git's standard output without its trailing CR and LF characters. A failure status gives git's output
// text, or the needs-git message when git says the folder is not a repository.
std::expected<std::string, std::string> require_git_repo(std::filesystem::path const& root,
    std::vector<std::string> const& args);

// The commit id of HEAD; every failure (no repository, no commit, no git) is the needs-git message.
std::expected<std::string, std::string> require_git_head(std::filesystem::path const& root);

// Every path of the site with uncommitted changes, relative to the site's folder, mapped to whether git
// tracks it (false for an untracked file). Changes elsewhere in the repository are left out.
std::expected<std::map<std::string, bool>, std::string> uncommitted(std::filesystem::path const& root);

// Those of `paths` that have uncommitted changes, tracked or not, in the given order.
std::expected<std::vector<std::string>, std::string> uncommitted_among(std::filesystem::path const& root,
    std::vector<std::string> const& paths);

// The paths `revision` tracks, relative to the site's folder.
std::expected<std::set<std::string>, std::string> tracked_in(std::filesystem::path const& root,
    std::string const& revision);

// `root` joined with the "/"-separated `rel`, when every part is a plain name and no folder on the way below
// the root is a symbolic link (a link could lead the write out of the site); else "{rel} is not a path inside
// the site.". The last part may be a link: the writer replaces a link with a file.
std::expected<std::filesystem::path, std::string> inside_site(std::filesystem::path const& root, std::string_view rel);

}
