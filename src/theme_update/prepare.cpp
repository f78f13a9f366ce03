/*
 * Works out a theme update without writing to the site. `prepare` checks the site, downloads the
 * newest release, unpacks it beside the base release, drops the paths an update must leave alone
 * and plans the rest against the files on disk. The outcome goes two ways: a `Preview` of path
 * lists is returned, and a `Prepared` with the plan, the archive and the hashes moves into one
 * slot guarded by a mutex. `take_prepared` empties that slot, so a preparation can be taken once.
 */
#include "theme_update/prepare.hpp"

#include "files/file_bytes.hpp"
#include "site/git_runner.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/download_release.hpp"
#include "theme_update/latest_release.hpp"
#include "theme_update/release_cache.hpp"
#include "theme_update/release_paths.hpp"
#include "theme_update/site_git.hpp"
#include "theme_update/unzip.hpp"
#include "theme_update/update_journal.hpp"
#include "theme_update/versions.hpp"
#include "vault/scope.hpp"

#include <fmt/format.h>
#include <mutex>
#include <nlohmann/json.hpp>

namespace velk::theme_update {

namespace {

// The mutex guards `prepared` and is held for a single move or exchange, not while `prepare`
// downloads and plans, so a slow preparation does not block a caller that takes the previous one.
struct PreparedSlot {
    std::mutex mutex;
    std::optional<Prepared> prepared;
};

PreparedSlot& prepared_slot()
{
    // Created on the first call, which the language makes safe for several threads at once; later
    // calls get the same object.
    static PreparedSlot slot;
    return slot;
}

// Drops the paths the update must not write: ignored by git, below a link inside the site, or (for the
// base, unpacked with the theme's paths only) in the content folder.
void drop_paths(ReleaseFiles& files, std::set<std::string> const& drop)
{
    files.erase_if([&](std::string const& path) { return drop.contains(path); });
}

std::vector<std::string> paths_of_kind(Plan const& plan, ChangeKind kind)
{
    std::vector<std::string> paths;
    for (auto const& change : plan.changes) {
        if (change.kind == kind)
            paths.push_back(change.path);
    }
    return paths;
}

}

void to_json(nlohmann::json& json, Preview const& preview)
{
    json = nlohmann::json::object();
    json["theme"] = preview.theme;
    json["from"] = preview.from;
    json["to"] = preview.to;
    json["hasBase"] = preview.has_base;
    json["added"] = preview.added;
    json["updated"] = preview.updated;
    json["merged"] = preview.merged;
    json["carried"] = preview.carried;
    json["replaced"] = preview.replaced;
    json["removed"] = preview.removed;
    json["kept"] = preview.kept;
    json["settings"] = preview.settings;
    json["depsKept"] = preview.deps_kept;
    json["uncommitted"] = preview.uncommitted;
}

void store_prepared(Prepared prepared)
{
    auto& slot = prepared_slot();
    std::scoped_lock lock(slot.mutex);
    slot.prepared = std::move(prepared);
}

std::optional<Prepared> take_prepared()
{
    auto& slot = prepared_slot();
    std::scoped_lock lock(slot.mutex);
    // `std::exchange` leaves the slot empty. Moving out of the optional alone would leave it
    // engaged with a hollow value, which a second call would take for a prepared update.
    return std::exchange(slot.prepared, std::nullopt);
}

std::set<std::string> ignored_among(std::filesystem::path const& root, std::vector<std::string> const& paths)
{
    if (paths.empty())
        return {};
    std::string input;
    // With `-z` git separates paths by NUL in its input and its output, so a name with spaces,
    // quotes or a line break passes through unchanged.
    for (auto const& path : paths) {
        input += path;
        input += '\0';
    }
    auto ran = site::run_git_with_input(root, { "check-ignore", "--stdin", "-z" }, std::move(input));
    if (!ran)
        return {};
    std::set<std::string> ignored;
    auto const output = text::lossy_utf8(ran->standard_output);
    std::size_t start = 0;
    // Walks the NUL-ended records: for "a", NUL, "b", NUL the first turn takes "a" and sets
    // `start` to 2, the second takes "b" and sets it to 4, the size, which ends the loop. A last
    // record without its NUL runs to the end of the output, and empty records are skipped.
    while (start < output.size()) {
        auto end = output.find('\0', start);
        if (end == std::string::npos)
            end = output.size();
        if (end > start)
            ignored.insert(output.substr(start, end - start));
        start = end + 1;
    }
    return ignored;
}

std::map<std::string, std::string> read_site_files(std::filesystem::path const& root,
    std::vector<std::string> const& paths)
{
    std::map<std::string, std::string> files;
    for (auto const& path : paths) {
        // `prepare` passes the release's and the base's paths in one list, so a path can come
        // twice; its file is read once.
        if (files.contains(path))
            continue;
        auto target = inside_site(root, path);
        if (!target)
            continue;
        // A missing or unreadable file gets no entry, which `prepare` takes to mean that the site
        // does not have it.
        if (auto bytes = files::read_file_bytes(*target))
            files.emplace(path, std::move(*bytes));
    }
    return files;
}

std::expected<Preview, std::string> prepare(std::string const& root, std::optional<std::string> const& choice,
    std::optional<std::string> const& content)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    auto const theme = detect(*resolved, choice);
    if (!theme)
        return std::unexpected("Velk does not know which theme this site is built on.");
    // Both checks on the site's state come before the first network request, so a site that cannot
    // be updated now is refused without a download.
    if (auto head = require_git_head(*resolved); !head)
        return std::unexpected(head.error());
    if (auto clear = require_no_unfinished_update(*resolved); !clear)
        return std::unexpected(clear.error());

    auto const latest = latest_release(*theme);
    if (!latest)
        return std::unexpected(latest.error());
    if (compare_versions(*latest, theme->version) != std::strong_ordering::greater)
        return std::unexpected(fmt::format("{} is up to date at {}.", theme->name, theme->version));
    bool const github = std::holds_alternative<GitHubSource>(theme->source);
    // GitHub is asked for exactly the version just compared. A release host is asked without a
    // version, so its answer may name a different one from `latest`.
    auto download = download_release(*theme, github ? std::optional(*latest) : std::nullopt);
    if (!download)
        return std::unexpected(download.error());
    // A version named by the download wins, because it belongs to the archive that will be
    // planned; `latest` fills in when the download names none.
    auto to = download->version.empty() ? *latest : download->version;

    auto user = theme->user;
    if (content) {
        // A content folder with no path relative to the site adds nothing to `user`.
        if (auto folder = site_relative(std::filesystem::path(*content), *resolved))
            user.push_back(std::move(*folder));
    }
    auto release = unzip(download->archive, user);
    if (!release)
        return std::unexpected(release.error());
    if (!release->contains("package.json"))
        return std::unexpected("The download does not look like a theme release.");
    auto base = base_release(*theme);
    // `base_release` knows only the theme's own user paths, while the release was unpacked without
    // the content folder as well. Left in the base, content files would look like files the new
    // release had dropped.
    if (base)
        base->erase_if([&](std::string const& path) { return is_under(path, user); });

    // Paths found only in the base are needed too, since they are the ones the new release no
    // longer has.
    auto paths = release->paths();
    if (base)
        std::ranges::move(base->paths(), std::back_inserter(paths));
    // A path below a link inside the site is never read or written, and git's ignore check, which stops
    // answering at the first such path, must not see it either.
    std::set<std::string> beyond_links;
    std::erase_if(paths, [&](std::string const& path) {
        if (inside_site(*resolved, path))
            return false;
        beyond_links.insert(path);
        return true;
    });
    // `paths` no longer holds the entries below links at this point, so they are added back to
    // `dropped`: both file sets must lose them as well as the ignored ones.
    auto dropped = ignored_among(*resolved, paths);
    dropped.insert(beyond_links.begin(), beyond_links.end());
    drop_paths(*release, dropped);
    if (base)
        drop_paths(*base, dropped);
    std::erase_if(paths, [&](std::string const& path) { return dropped.contains(path); });

    auto const site_files = read_site_files(*resolved, paths);
    auto plan = plan_file(site_files, base, *release);
    auto const touched_paths = touched(plan);
    auto pending = uncommitted_among(*resolved, touched_paths);
    if (!pending)
        return std::unexpected(pending.error());

    // Built before the slot is filled, because `to` and `plan` are moved away there; the preview
    // keeps copies of their lists.
    Preview preview {
        .theme = theme->name,
        .from = theme->version,
        .to = to,
        .has_base = plan.has_base,
        .added = paths_of_kind(plan, ChangeKind::Added),
        .updated = paths_of_kind(plan, ChangeKind::Updated),
        .merged = paths_of_kind(plan, ChangeKind::Merged),
        .carried = paths_of_kind(plan, ChangeKind::Carried),
        .replaced = paths_of_kind(plan, ChangeKind::Replaced),
        .removed = plan.removed,
        .kept = plan.kept,
        .settings = plan.settings,
        .deps_kept = plan.deps_kept,
        .uncommitted = std::move(*pending),
    };
    // The hashes come from the bytes the plan was made from, not from a second read, which could
    // hide an edit made in between. A touched path that the site lacks is stored with nothing
    // instead of being left out, so a file that turns up there later can be told apart.
    std::map<std::string, std::optional<std::string>> seen;
    for (auto const& path : touched_paths) {
        auto found = site_files.find(path);
        seen[path] = found == site_files.end() ? std::nullopt : std::optional(content_hash(found->second));
    }
    // Comes after the last step that can return an error, so a failed preparation does not replace
    // the one already waiting.
    store_prepared(Prepared { *resolved, *theme, std::move(to), std::move(plan), std::move(download->archive),
        std::move(user), std::move(seen) });
    return preview;
}

}
