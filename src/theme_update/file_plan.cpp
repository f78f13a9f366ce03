/*
 * Decides, path by path, what an update does to a site before anything is written there. Each
 * release file is compared with the site's copy and, if there is one, the base release's copy, and
 * the first rule that fits settles its change. Text is compared and merged with LF line ends and
 * then put back to the site's style. Reading the planned bytes later depends on the release files
 * stored in the plan, and the list of touched paths is derived from the finished plan.
 */
#include "theme_update/file_plan.hpp"

#include "files/atomic_write.hpp"
#include "site/git_runner.hpp"
#include "text/utf8_text.hpp"
#include "theme_update/carry_dependencies.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace velk::theme_update {

namespace {

// Taken from the release whenever they differ: installing rewrites them anyway.
constexpr std::array<std::string_view, 6> lock_and_version_files { "pnpm-lock.yaml", "package-lock.json", "yarn.lock",
    "bun.lock", "bun.lockb", "VERSION" };

// One CR LF is enough, so a file with mixed line ends counts as CR LF and is written back with CR
// LF throughout.
bool has_crlf(std::string_view bytes)
{
    return bytes.find("\r\n") != std::string_view::npos;
}

// A folder of the merge's own, made private by mkdtemp so no other account can place or swap its files.
class ScratchFolder {
public:
    // A constructor has no return value here, so failure shows as an empty path, which the caller
    // must test before use. The pattern is a mutable string because mkdtemp writes the final name
    // over its X characters.
    ScratchFolder()
    {
        std::error_code error;
        auto parent = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::string pattern = (parent / "velk-merge-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    std::filesystem::path const& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}

std::string_view kind_name(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Added:
        return "added";
    case ChangeKind::Updated:
        return "updated";
    case ChangeKind::Merged:
        return "merged";
    case ChangeKind::Carried:
        return "carried";
    case ChangeKind::Replaced:
        return "replaced";
    }
    return "updated";
}

bool is_text(std::string_view bytes)
{
    if (bytes.substr(0, 8000).find('\0') != std::string_view::npos)
        return false;
    return text::is_valid_utf8(bytes);
}

// Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
std::string normalize_newlines(std::string_view bytes)
{
    auto const decoded = text::lossy_utf8(bytes);
    std::string result;
    result.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n')
            continue;
        result += decoded[i];
    }
    return result;
}

// Expects text with plain LF ends. An existing CR LF would gain a second CR, so text must go
// through normalize_newlines first.
std::string restore_newlines(std::string_view text, bool crlf)
{
    if (!crlf)
        return std::string(text);
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char const c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

bool same_bytes(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    return is_text(a) && is_text(b) && normalize_newlines(a) == normalize_newlines(b);
}

std::optional<std::string> merge_three_way(std::string_view ours, std::string_view base, std::string_view theirs)
{
    ScratchFolder scratch;
    if (scratch.path().empty())
        return std::nullopt;
    for (auto const& [name, text] : { std::pair { "ours", ours }, { "base", base }, { "theirs", theirs } }) {
        if (!files::create_file_exclusively(scratch.path() / name, text, scratch.path(), 0600))
            return std::nullopt;
    }
    // git merge-file exits with zero only for a clean merge and otherwise with the number of
    // conflicts or an error, so the success flag alone rules out text with conflict markers. The
    // order of the names matters: the base goes in the middle.
    auto output = site::run_git(scratch.path(), { "merge-file", "-p", "--quiet", "ours", "base", "theirs" });
    if (!output || !output->success)
        return std::nullopt;
    return text::lossy_utf8(output->standard_output);
}

// The optional result matters for release copies, which are read from disk at this point and may
// fail; bytes held in the change are always available.
std::optional<std::string> Plan::bytes_of(Change const& change) const
{
    if (change.from_release)
        return release.read(change.path);
    return change.bytes;
}

Plan plan_file(FileMap const& site, std::optional<ReleaseFiles> const& base, ReleaseFiles const& release)
{
    Plan plan;
    plan.has_base = base.has_value();
    plan.release = release;
    auto change = [&](std::string const& path, std::string bytes, ChangeKind kind) {
        plan.changes.push_back(Change { path, std::move(bytes), kind });
    };
    // The release's bytes, in the site's CR LF line ends when it uses them and the release's copy is text.
    auto take_release = [&](std::string const& path, std::string_view theirs, bool crlf, ChangeKind kind) {
        // Only a release text without any CR LF needs converting for such a site. Everything else
        // is recorded as a reference to the release's copy, which keeps its bytes out of the plan.
        if (crlf && is_text(theirs) && !has_crlf(theirs))
            change(path, restore_newlines(normalize_newlines(theirs), true), kind);
        else
            plan.changes.push_back(Change { .path = path, .kind = kind, .from_release = true });
    };
    // With a base, taking the release's copy is known to overrule an edit. Without one an edit
    // cannot be told from an older theme version, so the change is only called updated.
    auto const replaced_kind = plan.has_base ? ChangeKind::Replaced : ChangeKind::Updated;

    for (auto const& path : release.paths()) {
        auto const mine = site.find(path);
        if (mine == site.end()) {
            take_release(path, {}, false, ChangeKind::Added);
            continue;
        }
        auto const& ours = mine->second;
        auto const read = release.read(path);
        if (!read) {
            // Applying reads it again and says so if it still cannot.
            take_release(path, {}, false, replaced_kind);
            continue;
        }
        auto const& theirs = *read;
        // Files that differ only in their line ends count as equal and produce no change, so a CR
        // LF checkout is not rewritten.
        if (same_bytes(ours, theirs))
            continue;
        std::optional<std::string> original;
        if (base)
            original = base->read(path);
        bool const crlf = has_crlf(ours);

        // Comes before the general rules because a line merge could leave invalid JSON or drop the
        // site's own packages. The kind is carried only when at least one dependency was kept.
        if (path == "package.json" && is_text(ours) && is_text(theirs)) {
            std::optional<std::string> base_text;
            if (original && is_text(*original))
                base_text = normalize_newlines(*original);
            auto [text, names] = carry_dependencies(normalize_newlines(ours), base_text, normalize_newlines(theirs));
            change(path, restore_newlines(text, crlf), names.empty() ? ChangeKind::Updated : ChangeKind::Carried);
            plan.deps_kept = std::move(names);
            continue;
        }
        if (std::ranges::find(lock_and_version_files, path) != lock_and_version_files.end()) {
            take_release(path, theirs, crlf, ChangeKind::Updated);
            continue;
        }
        // With base A, site A and release B, the site never edited the file and gets B. With base
        // A, site C and release A, the theme did not change it and the site's C stays. Only when
        // all three differ do the rules below run.
        if (original) {
            if (same_bytes(ours, *original)) {
                take_release(path, theirs, crlf, ChangeKind::Updated);
                continue;
            }
            if (same_bytes(*original, theirs))
                continue;
        }
        // A line merge needs text on every side it reads, so one binary copy is enough to take the
        // release's version whole.
        if (!is_text(ours) || !is_text(theirs) || (original && !is_text(*original))) {
            take_release(path, theirs, crlf, replaced_kind);
            continue;
        }
        auto const site_text = normalize_newlines(ours);
        auto const release_text = normalize_newlines(theirs);
        std::optional<std::string> base_text;
        if (original)
            base_text = normalize_newlines(*original);

        if (base_text) {
            if (auto merged = merge_three_way(site_text, *base_text, release_text)) {
                // The merge already holds the site's marked settings, so the carried text is
                // thrown away here and only the record of the settings is added to the plan.
                if (has_marked_blocks(site_text))
                    append_carry(plan.settings, carry_marked(site_text, base_text, release_text).second);
                change(path, restore_newlines(*merged, crlf), ChangeKind::Merged);
                continue;
            }
        }
        // Reached without a base or after a merge with conflicts. The release's text is used with
        // the site's marked blocks put in, and if that changes nothing the result is simply the
        // release's file, reported as updated.
        if (has_marked_blocks(site_text)) {
            auto [text, carry] = carry_marked(site_text, base_text, release_text);
            append_carry(plan.settings, carry);
            auto const kind = text == release_text ? ChangeKind::Updated : ChangeKind::Carried;
            change(path, restore_newlines(text, crlf), kind);
            continue;
        }
        take_release(path, theirs, crlf, replaced_kind);
    }

    // Dropped files can be recognised only through a base: without one, a path missing from the
    // release may just as well be the site's own. A base copy that cannot be read proves nothing,
    // so the file is kept.
    if (base) {
        for (auto const& path : base->paths()) {
            if (release.contains(path))
                continue;
            auto const mine = site.find(path);
            if (mine == site.end())
                continue;
            auto const original = base->read(path);
            (original && same_bytes(mine->second, *original) ? plan.removed : plan.kept).push_back(path);
        }
    }
    return plan;
}

std::vector<std::string> touched(Plan const& plan)
{
    std::vector<std::string> paths;
    for (auto const& change : plan.changes)
        paths.push_back(change.path);
    paths.insert(paths.end(), plan.removed.begin(), plan.removed.end());
    // Sorting has to come first, as unique only drops repeats that stand next to each other.
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}
