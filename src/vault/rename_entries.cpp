#include "vault/rename_entries.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "text/slug.hpp"
#include "text/utf8_text.hpp"
#include "vault/dir_entries.hpp"
#include "vault/exclusive_create.hpp"
#include "vault/file_kinds.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/self_write_marks.hpp"
#include "vault/walk_guard.hpp"
#include "vault/watch_change.hpp"
#include "vault/write_errors.hpp"

#include <cerrno>
#include <fmt/format.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t other_notes_cap = 100;

// The name `name` is cleaned to for a folder: trimmed, leading and trailing "/", "\" and "." removed.
std::string clean_folder_name(std::string_view name)
{
    auto text = text::trim_unicode_space(name);
    while (!text.empty() && (text.front() == '/' || text.front() == '\\' || text.front() == '.'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == '/' || text.back() == '\\' || text.back() == '.'))
        text.remove_suffix(1);
    return std::string(text);
}

// True when both paths name one entry, a link itself rather than what it leads to: two links to one folder
// are two entries.
bool same_entry(fs::path const& a, fs::path const& b)
{
    struct stat first {};
    struct stat second {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The path with its folder canonical and its own name as given, so a final link is not followed.
std::optional<fs::path> entry_path(fs::path const& path)
{
    auto folder = canonicalize(path.has_parent_path() ? path.parent_path() : fs::path("."));
    if (!folder)
        return std::nullopt;
    return *folder / path.filename();
}

std::optional<std::string> utf8_text(fs::path const& part)
{
    if (part.empty() || !text::is_valid_utf8(part.native()))
        return std::nullopt;
    return part.native();
}

// Moves `from` to the first candidate of `name_for` in `folder` that is free, or stops early at a candidate
// that is `from` itself (nothing to do) or `from` in another letter case. Returns where it went.
std::expected<fs::path, std::string> move_to_free_name(fs::path const& from, fs::path const& folder,
    std::function<std::string(std::uint64_t)> const& name_for)
{
    for (std::uint64_t n = 0;; ++n) {
        auto const candidate = folder / name_for(n);
        if (candidate == from)
            return from;
        bool const case_only = is_case_only_rename(from, candidate);
        if (!case_only && entry_exists(candidate))
            continue;
        auto const moved = rename_path(from, candidate);
        if (moved)
            return candidate;
        // Taken since the test: try the next name rather than replace it.
        if (!case_only && moved.error() == std::errc::file_exists)
            continue;
        return std::unexpected(files::system_error_text(moved.error()));
    }
}

std::expected<std::string, std::string> rename_index_page(fs::path const& vault, fs::path const& source,
    std::string const& slug, std::string const& stem)
{
    if (text::ascii_lower(slug) == text::ascii_lower(stem))
        return std::unexpected(fmt::format(
            "\"{}\" cannot be used as a slug: the entry folder would be named after its own index file", stem));
    auto const page_folder = source.parent_path();
    auto const canonical_vault = VELK_TRY(canonicalize(vault));
    if (auto canonical_folder = canonicalize(page_folder); canonical_folder && *canonical_folder == canonical_vault)
        return std::unexpected("this index page is named by the content folder itself, which cannot be renamed from here");
    if (auto const others = count_other_notes(page_folder, source); others > 0)
        return std::unexpected(fmt::format("this page's folder holds {} other {}, which would move with it. Rename "
                                           "the folder from the file tree if that is what you want",
            others, others == 1 ? "page" : "pages"));
    auto const moved = VELK_TRY(move_to_free_name(page_folder, page_folder.parent_path(), [&](std::uint64_t n) {
        return n == 0 ? slug : fmt::format("{}-{}", slug, n);
    }));
    return path_text(moved / source.filename());
}

}

bool is_case_only_rename(fs::path const& from, fs::path const& to)
{
    if (from == to)
        return false;
    auto const entry_from = entry_path(from);
    auto const entry_to = entry_path(to);
    if (entry_from && entry_to && *entry_from == *entry_to)
        return true;
    return same_entry(from, to) && text::unicode_lower(path_text(from)) == text::unicode_lower(path_text(to));
}

std::expected<void, std::error_code> rename_path(fs::path const& from, fs::path const& to)
{
    if (!is_case_only_rename(from, to))
        return move_no_replace(from, to);
    auto parent = from.parent_path();
    if (parent.empty())
        parent = ".";
    auto const temp = parent / fmt::format(".velk-rename-{}-{}", ::getpid(), files::next_temp_number());
    if (auto moved = move_no_replace(from, temp); !moved)
        return moved;
    auto moved = move_no_replace(temp, to);
    // Still there after the first step: a second hard link of the same file, so dropping the temporary
    // name loses nothing (rename(2) between two links of one file does nothing at all).
    if (!moved && moved.error() == std::errc::file_exists && same_entry(temp, to)) {
        record_self_write(temp, FileState::pending());
        moved = ::unlink(temp.c_str()) == 0 ? std::expected<void, std::error_code> {}
                                            : std::unexpected(std::error_code(errno, std::generic_category()));
        mark_own_write(temp);
    }
    if (!moved) {
        (void)move_no_replace(temp, from);
        return moved;
    }
    return {};
}

std::size_t count_other_notes(fs::path const& folder, fs::path const& page)
{
    std::size_t count = 0;
    std::set<std::pair<dev_t, ino_t>> walked;
    std::vector<fs::path> stack { folder };
    while (!stack.empty()) {
        auto const current = std::move(stack.back());
        stack.pop_back();
        // Links are followed, so a folder reached twice (a link onto an ancestor) is walked once.
        auto const id = folder_id(current);
        if (!id || !walked.emplace(id->device, id->inode).second)
            continue;
        for (auto const& entry : read_dir_entries(current.native())) {
            auto const path = current / entry.name;
            std::error_code error;
            if (fs::is_directory(path, error))
                stack.push_back(path);
            else if (has_markdown_extension(path) && path != page && ++count >= other_notes_cap)
                return count;
        }
    }
    return count;
}

std::expected<std::string, std::string> rename_note(fs::path const& vault, fs::path const& path, std::string_view new_slug)
{
    // A link is renamed itself: it is the entry the user picked.
    auto const source = VELK_TRY(resolve_vault_entry(vault, path));
    std::error_code error;
    if (!has_markdown_extension(source) || fs::is_directory(source, error))
        return std::unexpected("not a markdown file");
    auto const slug = text::slugify(new_slug);
    auto const stem = utf8_text(source.stem()).value_or("");
    auto extension = source.extension().native();
    extension = extension.size() > 1 && text::is_valid_utf8(extension) ? extension.substr(1) : "md";
    if (text::ascii_lower(stem) == "index")
        return rename_index_page(vault, source, slug, stem);
    auto const moved = VELK_TRY(move_to_free_name(source, source.parent_path(), [&](std::uint64_t n) {
        return n == 0 ? fmt::format("{}.{}", slug, extension) : fmt::format("{}-{}.{}", slug, n, extension);
    }));
    return path_text(moved);
}

std::expected<std::string, std::string> rename_folder(fs::path const& vault, fs::path const& path, std::string_view new_name)
{
    // A link to a folder is renamed itself, never the folder it leads to.
    auto const folder = VELK_TRY(resolve_vault_entry(vault, path));
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return std::unexpected("not a folder");
    auto const root = VELK_TRY(resolve_in_project(vault));
    if (folder == root)
        return std::unexpected("cannot rename the vault root");
    auto const name = clean_folder_name(new_name);
    if (!is_plain_name(name) || name.find("..") != std::string::npos)
        return std::unexpected("invalid folder name");
    auto const target = folder.parent_path() / name;
    if (target == folder)
        return path_text(folder);
    auto const exists_message = fmt::format("\"{}\" already exists here", name);
    bool const case_only = is_case_only_rename(folder, target);
    if (!case_only && entry_exists(target))
        return std::unexpected(exists_message);
    if (auto moved = rename_path(folder, target); !moved) {
        if (moved.error() == std::errc::file_exists)
            return std::unexpected(exists_message);
        return std::unexpected(files::system_error_text(moved.error()));
    }
    return path_text(target);
}

}
