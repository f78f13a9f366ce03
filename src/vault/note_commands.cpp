#include "vault/note_commands.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "vault/file_kinds.hpp"
#include "vault/note_files.hpp"
#include "vault/path_key.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// The first steps shared by the two commands that write a note that need not exist: the target's
// canonical folder, created when missing, joined with its file name.
std::expected<fs::path, std::string> prepare_new_note(fs::path const& vault, fs::path const& path)
{
    if (!has_markdown_extension(path))
        return std::unexpected("not a markdown file");
    auto const file_name = path.filename();
    auto const canonical_vault = VELK_TRY(resolve_in_project(vault));
    auto const parent = VELK_TRY(canonicalize_lenient(path.parent_path()));
    if (!is_within(path_key(parent), path_key(canonical_vault)))
        return std::unexpected("path escapes vault");
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        return std::unexpected(describe_write_error(error, parent));
    return parent / file_name;
}

}

std::expected<std::string, std::string> read_note(fs::path const& vault, fs::path const& path)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path));
    return files::read_utf8_file(target);
}

std::expected<void, std::string> write_note(fs::path const& vault, fs::path const& path, std::string_view content)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path));
    if (!is_note_file(target))
        return std::unexpected("not a markdown file");
    auto const written = write_project_file(target, content);
    if (!written)
        return std::unexpected(describe_write_error(written.error(), target));
    return {};
}

std::expected<void, std::string> recreate_note(fs::path const& vault, fs::path const& path, std::string_view content)
{
    auto const target = VELK_TRY(prepare_new_note(vault, path));
    auto const written = write_project_file(target, content);
    if (!written)
        return std::unexpected(describe_write_error(written.error(), target));
    return {};
}

std::expected<void, std::string> create_note_file(fs::path const& vault, fs::path const& path, std::string_view content)
{
    auto const target = VELK_TRY(prepare_new_note(vault, path));
    // O_EXCL refuses anything at the name, a dangling link included, and never follows one.
    int const fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return std::unexpected(fmt::format("{} already exists", path_text(target)));
        return std::unexpected(describe_write_error(files::last_errno(), target));
    }
    auto const error = files::write_all(fd, content);
    bool const closed = ::close(fd) == 0;
    if (error)
        return std::unexpected(describe_write_error(error, target));
    if (!closed)
        return std::unexpected(describe_write_error(files::last_errno(), target));
    return {};
}

}
