/*
 * Reads and writes files of the vault, each command with its own limits on path, extension or
 * size. The data-file pair takes a vault-relative path and checks its text before any disk access,
 * then checks where it really leads. write_text_file and read_file_bytes instead let
 * resolve_vault_target settle the path, which may lie under a project root. Nothing is kept
 * between calls, and failures come back as text.
 */
#include "vault/data_files.hpp"

#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "vault/exclusive_create.hpp"
#include "vault/file_kinds.hpp"
#include "vault/new_target.hpp"
#include "vault/note_commands.hpp"
#include "vault/note_files.hpp"
#include "vault/path_key.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/watch_change.hpp"
#include "vault/write_errors.hpp"

#include <algorithm>
#include <cerrno>
#include <array>
#include <fmt/format.h>
#include <sys/stat.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// Compared with the result of lower_extension, so entries must be lower case and without the dot.
// Reading allows more types than writing.
constexpr std::array<std::string_view, 7> readable_data_extensions { "json", "yaml", "yml", "toml", "base", "txt", "md" };
constexpr std::array<std::string_view, 3> writable_data_extensions { "json", "yaml", "yml" };

// The checks both data-file commands make on the relative path before touching the disk.
template<std::size_t N>
std::expected<void, std::string> check_data_path(std::string_view rel_path, std::array<std::string_view, N> const& allowed)
{
    // This is a plain text test, so a harmless name such as "a..b.json" is refused too. It knows
    // nothing of links; the callers deal with those once the path is resolved.
    if (rel_path.find("..") != std::string_view::npos)
        return std::unexpected("invalid path");
    // Both separators count, so a dot in a folder name is not mistaken for an extension:
    // "a.json/readme" is judged by "readme" and refused.
    auto const last = rel_path.find_last_of("/\\");
    auto const name = last == std::string_view::npos ? rel_path : rel_path.substr(last + 1);
    auto const extension = lower_extension(name);
    if (extension.empty() || std::ranges::find(allowed, extension) == allowed.end())
        return std::unexpected("file type not allowed");
    return {};
}

}

std::expected<std::string, std::string> read_data_file(fs::path const& vault, std::string_view rel_path)
{
    VELK_TRY_VOID(check_data_path(rel_path, readable_data_extensions));
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const joined = VELK_TRY(join_relative(root, rel_path));
    auto const canonical = canonicalize(joined);
    if (!canonical)
        return std::unexpected(fmt::format("file not found: {} ({})", rel_path, canonical.error()));
    // Compared after links are resolved, so a link inside the vault that points outside is caught.
    // The read then uses this same canonical path, not the joined one.
    if (!is_within(path_key(*canonical), path_key(root)))
        return std::unexpected("path escapes vault");
    return files::read_utf8_file(*canonical);
}

std::expected<void, std::string> write_data_file(fs::path const& vault, std::string_view rel_path, std::string_view content)
{
    VELK_TRY_VOID(check_data_path(rel_path, writable_data_extensions));
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const joined = VELK_TRY(join_relative(root, rel_path));
    // Only the parent is resolved, because the file itself may not exist yet. For "data/site.json"
    // the folder is resolved from "data" and "site.json" is added back afterwards.
    auto const folder = VELK_TRY(resolve_new_target(root, joined.parent_path()));
    if (auto written = write_project_file(folder / joined.filename(), content); !written)
        return std::unexpected(files::system_error_text(written.error()));
    return {};
}

std::expected<std::optional<std::string>, std::string> write_text_file(fs::path const& vault, fs::path const& path,
    std::string_view content, std::optional<fs::path> const& project_root, std::optional<std::string> const& expected)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path, project_root));
    std::error_code error;
    auto const extension = lower_extension(target.filename().native());
    // The directory test is needed because a folder can be named "notes.md". A failed lookup
    // counts as not a directory, which leaves the error to write_stamped.
    if (fs::is_directory(target, error) || extension.empty() || !is_text_extension(extension))
        return std::unexpected("not an editable text file");
    return write_stamped(target, content, expected, false);
}

std::expected<std::string, std::string> read_file_bytes(fs::path const& vault, fs::path const& path,
    std::optional<fs::path> const& project_root)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path, project_root));
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return std::unexpected(files::system_error_text({ errno, std::generic_category() }));
    if (S_ISDIR(info.st_mode))
        return std::unexpected("not a file");
    // Checked before reading so the message can give the real size. A file of exactly 52428800
    // bytes passes; one byte more is refused.
    if (static_cast<std::uint64_t>(info.st_size) > file_bytes_cap)
        return std::unexpected(fmt::format("file too large to display ({} bytes, cap is 50 MB)", info.st_size));
    // The file can grow after the stat, so the read is given the cap as well.
    auto bytes = files::read_file_bytes(target, file_bytes_cap);
    if (!bytes)
        return std::unexpected(files::system_error_text(bytes.error()));
    // Moved out, as a copy could mean another 50 MB.
    return std::move(*bytes);
}

bool path_exists(fs::path const& path)
{
    // The project test uses the resolved path, but the existence test uses the path as given, so
    // that a dangling link is found as an entry itself. A path outside the project gives false
    // whether or not it exists.
    auto const canonical = canonicalize_lenient(path);
    return canonical && is_in_project(*canonical) && entry_exists(path);
}

}
