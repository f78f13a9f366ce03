/*
 * Reads, saves, re-creates and creates notes for an editor, returning failures as text. A command
 * first turns its path into a checked target: resolve_vault_target serves reads and saves,
 * prepare_new_note the commands whose note may be missing. Saves and re-creation then meet in
 * write_stamped, which takes the plain or the checked writer depending on whether a stamp was
 * passed; creation has a writer of its own. Stamps link the calls: read_entry hands one out, the
 * next save passes it back, and a checked save answers with the one for the save after it.
 */
#include "vault/note_commands.hpp"

#include "files/atomic_write.hpp"
#include "files/disk_stamp.hpp"
#include "files/error_text.hpp"
#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "text/editor_text.hpp"
#include "text/utf8_text.hpp"
#include "vault/file_kinds.hpp"
#include "vault/note_files.hpp"
#include "vault/path_key.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// The first steps shared by the two commands that write a note that need not exist: the target's
// canonical folder joined with its file name. The writer makes missing folders, beneath the project.
std::expected<fs::path, std::string> prepare_new_note(fs::path const& vault, fs::path const& path)
{
    // Only the name is tested, since the file may not exist yet.
    if (!has_markdown_extension(path))
        return std::unexpected("not a markdown file");
    auto const file_name = path.filename();
    auto const canonical_vault = VELK_TRY(resolve_in_project(vault));
    // Only the parent is resolved. The file name is joined on as given, so a link in that last
    // place is not followed here.
    auto const parent = VELK_TRY(canonicalize_lenient(path.parent_path()));
    if (!is_within(path_key(parent), path_key(canonical_vault)))
        return std::unexpected("path escapes vault");
    return parent / file_name;
}

}

std::expected<std::string, std::string> read_note(fs::path const& vault, fs::path const& path)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path));
    return files::read_utf8_file(target);
}

void to_json(nlohmann::json& json, EntryText const& entry)
{
    json = { { "text", entry.text }, { "stamp", entry.stamp } };
}

std::expected<EntryText, std::string> read_entry(fs::path const& vault, fs::path const& path,
    std::optional<fs::path> const& project_root, bool lossy)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path, project_root));
    auto read = files::read_stamped(target.native());
    auto const name = text::lossy_utf8(target.filename().native());
    if (!read && read.error() == std::errc::invalid_argument)
        return std::unexpected(fmt::format("{} is not a regular file.", name));
    if (!read)
        return std::unexpected(files::system_error_text(read.error()));
    if (!lossy && !text::is_valid_utf8(read->bytes))
        return std::unexpected(fmt::format("{} is not UTF-8 text.", name));
    // The stamp describes the bytes on disk, even where the lossy text differs from them.
    return EntryText { lossy ? text::lossy_utf8(read->bytes) : std::move(read->bytes), files::stamp_text(read->stamp) };
}

std::expected<std::optional<std::string>, std::string> write_stamped(
    fs::path const& target, std::string_view content, std::optional<std::string> const& expected, bool recreate)
{
    // Without a stamp the file is not compared with what the caller last saw, and the caller gets
    // no stamp for a later checked save.
    if (!expected) {
        if (auto written = write_project_file(target, content); !written)
            return std::unexpected(describe_write_error(written.error(), target));
        return std::nullopt;
    }
    // Parsed before any write, so a malformed stamp leaves the file as it was.
    auto const stamp = files::parse_stamp(*expected);
    if (!stamp)
        return std::unexpected("not a disk stamp");
    auto const written = write_project_file_checked(target, content, { .stamp = *stamp, .recreate = recreate });
    if (!written) {
        if (written.error() == std::errc::file_exists)
            return std::unexpected(fmt::format("{} already exists", path_text(target)));
        return std::unexpected(describe_write_error(written.error(), target));
    }
    return files::stamp_text(*written);
}

std::expected<std::optional<std::string>, std::string> write_note(fs::path const& vault, fs::path const& path,
    std::string_view content, std::optional<std::string> const& expected)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path));
    // The resolved target is tested rather than the path the caller gave.
    if (!is_note_file(target))
        return std::unexpected("not a markdown file");
    return write_stamped(target, content, expected, false);
}

// Rebuilds the whole text from the disk and the edit, then saves it with the caller's stamp. The
// hash test here makes sure the edit meets the text it was made on; the writer's full comparison
// catches a write that comes between this read and the save.
std::expected<std::optional<std::string>, std::string> write_note_change(fs::path const& vault, fs::path const& path,
    NoteChange const& change, std::string const& expected)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path));
    if (!is_note_file(target))
        return std::unexpected("not a markdown file");
    auto const stamp = files::parse_stamp(expected);
    if (!stamp)
        return std::unexpected("not a disk stamp");
    auto read = files::read_stamped(target.native());
    if (!read)
        return std::unexpected(describe_write_error(read.error(), target));
    // The checked writer compares the whole stamp again beneath its folder descriptor; the bytes the change is
    // made on must be the ones the editor holds.
    if (read->stamp.hash != stamp->hash)
        return std::unexpected(describe_write_error(files::DiskChange::ChangedOnDisk, target));
    // A file of "\n" breaks and no mark is the editor's text as it is: the change is made on its bytes.
    auto const& bytes = read->bytes;
    // "ab\ncd" with both flags off takes this short way. A single '\r', a leading mark or either
    // flag takes the longer one, because the editor's text or the form to be written may then
    // differ from the bytes.
    if (!change.crlf && !change.bom && bytes.find('\r') == std::string::npos && !bytes.starts_with("\xEF\xBB\xBF"))
        return write_stamped(target, VELK_TRY(text::apply_text_change(bytes, change.change)), expected, false);
    // The change counts in the editor's text, so the bytes are put in that form first; the breaks
    // and mark asked for go in only after the change is made.
    auto const text = VELK_TRY(text::apply_text_change(text::editor_text(bytes), change.change));
    return write_stamped(target, text::file_text(text, change.crlf, change.bom), expected, false);
}

std::expected<std::optional<std::string>, std::string> recreate_note(fs::path const& vault, fs::path const& path,
    std::string_view content, std::optional<std::string> const& expected)
{
    auto const target = VELK_TRY(prepare_new_note(vault, path));
    // The flag matters only with a stamp; without one write_stamped takes the plain writer and
    // ignores it.
    return write_stamped(target, content, expected, true);
}

std::expected<void, std::string> create_note_file(fs::path const& vault, fs::path const& path, std::string_view content)
{
    auto const target = VELK_TRY(prepare_new_note(vault, path));
    // The writer itself reports a taken name, so there is no earlier test whose answer could be
    // out of date.
    auto const created = create_project_file(target, content);
    if (!created) {
        if (created.error() == std::errc::file_exists)
            return std::unexpected(fmt::format("{} already exists", path_text(target)));
        return std::unexpected(describe_write_error(created.error(), target));
    }
    return {};
}

}
