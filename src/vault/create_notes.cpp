/*
 * Turns titles and slugs into file names and creates notes under the first one that is free.
 * create_note and create_note_at resolve the vault, build a base name, then pass a numbering
 * callback to write_new_file or create_new_folder, which call it with 0, 1, 2 and so on until a
 * name can be taken. The name builders touch no disk, so every clash is settled in those creators.
 * Failures come back as text, with system errors worded by files::system_error_text.
 */
#include "vault/create_notes.hpp"

#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "text/slug.hpp"
#include "text/utf8_text.hpp"
#include "vault/exclusive_create.hpp"
#include "vault/new_target.hpp"
#include "vault/path_key.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

// An index file counts with any of these extensions, while new notes are written only as md or mdx
// (see note_extension).
constexpr std::array<char const*, 3> index_extensions { "md", "mdx", "markdown" };

bool is_dropped_from_file_name(char32_t c)
{
    // The second and third tests cover the C0 controls, DEL and the C1 controls. Tab and newline
    // are among them, so they are removed here and never reach the white space joining in
    // sanitize_file_name: "a", tab, "b" becomes "ab", not "a b".
    static constexpr std::u32string_view forbidden = U"\"*/:<>?\\|";
    return forbidden.find(c) != std::u32string_view::npos || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_reserved_device_name(std::string_view name)
{
    auto const lower = text::ascii_lower(name);
    if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul")
        return true;
    // The size test comes first, so lower[3] is in range. "com1" matches; "com0" and "com10" do
    // not.
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1'
        && lower[3] <= '9';
}

// "md", or "mdx" when asked for it in any letter case and with white space around.
std::string note_extension(std::optional<std::string> const& wanted)
{
    // Any other value, "markdown" included, falls back to "md", so the caller's text never becomes
    // part of the file name.
    if (wanted && text::ascii_lower(text::trim_unicode_space(*wanted)) == "mdx")
        return "mdx";
    return "md";
}

std::expected<fs::path, std::string> create_folder_entry(NewEntry const& entry, fs::path const& root,
    fs::path const& folder, std::string const& name, std::string const& extension)
{
    auto const& index = entry.index_file_name;
    // The index name is put into a path below. A separator or ".." could lead out of the entry
    // folder, and an empty name would leave only ".md".
    if (index.empty() || index.find_first_of("/\\") != std::string::npos || index.find("..") != std::string::npos)
        return std::unexpected("invalid index file name");
    if (text::ascii_lower(name) == text::ascii_lower(index))
        return std::unexpected(fmt::format(
            "\"{}\" cannot be used as a slug: the entry folder would be named after its own index file", index));
    // A folder that holds an index file is taken to be an entry itself. With index "index",
    // creating inside a folder that has index.md is refused unless the caller sets
    // collection_folder or nest.
    if (!entry.collection_folder && !entry.nest && has_index_file(folder, index)) {
        // Kept in a local because own_name is a view into its bytes. The name may not be valid
        // UTF-8, or may be empty when the path ends in a slash; both cases use "that folder" in
        // the message.
        auto const file_name = folder.filename();
        auto const own_name = utf8_or_none(file_name.native()).value_or("that folder");
        return std::unexpected(fmt::format(
            "{} is already an entry, not a folder of entries. Create this note in the collection folder instead.",
            own_name.empty() ? "that folder" : own_name));
    }
    // The number goes on the folder, so a second "post" becomes post-1/index.md and the index file
    // keeps its plain name.
    auto const entry_folder = create_new_folder(root, folder, [&](std::uint64_t n) {
        return n == 0 ? name : fmt::format("{}-{}", name, n);
    });
    if (!entry_folder)
        return std::unexpected(files::system_error_text(entry_folder.error()));
    auto const note = *entry_folder / fmt::format("{}.{}", index, extension);
    if (auto written = write_project_file(note, entry.content); !written)
        return std::unexpected(files::system_error_text(written.error()));
    return note;
}

}

std::string title_slug(std::string_view title)
{
    // Example: " Q&A: Part 1 " is trimmed and mapped to "Q-A- Part 1", then becomes "q-a--part-1".
    // Since "/", "\" and "." all turn into "-", the slug is one path component and cannot contain
    // "..".
    std::string mapped;
    text::for_each_code_point(text::trim_unicode_space(title), [&](char32_t c, std::string_view bytes) {
        if (text::is_alphanumeric(c) || c == U' ' || c == U'-' || c == U'_')
            mapped.append(bytes);
        else
            mapped.push_back('-');
    });
    std::string slug(text::trim_unicode_space(mapped));
    std::ranges::replace(slug, ' ', '-');
    slug = text::unicode_lower(slug);
    return slug.empty() ? "untitled" : slug;
}

std::expected<std::string, std::string> create_note(fs::path const& vault, std::string_view name)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const slug = title_slug(name);
    // The vault root is both the boundary and the target folder. With plan.md and plan-1.md
    // present, "Plan" becomes plan-2.md.
    auto const note = write_new_file(root, root, [&](std::uint64_t n) {
        return n == 0 ? fmt::format("{}.md", slug) : fmt::format("{}-{}.md", slug, n);
    }, {});
    if (!note)
        return std::unexpected(files::system_error_text(note.error()));
    return path_text(*note);
}

std::string sanitize_file_name(std::string_view text)
{
    std::string kept;
    text::for_each_code_point(text, [&](char32_t c, std::string_view bytes) {
        if (!is_dropped_from_file_name(c))
            kept.append(bytes);
    });
    std::string joined;
    std::string word;
    // Moves the pending word to the result, with one space before it unless it is the first. An
    // empty word adds nothing, so leading white space and long runs leave no extra spaces.
    auto flush = [&] {
        if (word.empty())
            return;
        if (!joined.empty())
            joined.push_back(' ');
        joined += word;
        word.clear();
    };
    text::for_each_code_point(kept, [&](char32_t c, std::string_view bytes) {
        if (text::is_white_space(c))
            flush();
        else
            word.append(bytes);
    });
    // The last word has no white space after it to trigger a flush.
    flush();
    // Dots and spaces are stripped in one loop because removing one can expose the other: "Notes .
    // ." ends as "Notes".
    while (!joined.empty() && (joined.back() == '.' || joined.back() == ' '))
        joined.pop_back();
    if (joined.empty() || joined == "_")
        return "Untitled";
    // Tested after the stripping, so "con." is first cut to "con" and then becomes "con 1".
    if (is_reserved_device_name(joined))
        joined += " 1";
    return joined;
}

bool has_index_file(fs::path const& folder, std::string_view name)
{
    return std::ranges::any_of(index_extensions, [&](char const* extension) {
        std::error_code error;
        // The error_code overload makes a missing or unreadable folder count as having no index
        // file instead of throwing.
        return fs::is_regular_file(folder / fmt::format("{}.{}", name, extension), error);
    });
}

std::optional<std::string_view> utf8_or_none(std::optional<std::string_view> bytes)
{
    if (!bytes || !text::is_valid_utf8(*bytes))
        return std::nullopt;
    // The view still points at the caller's bytes, which must outlive it.
    return bytes;
}

std::expected<std::string, std::string> create_note_at(NewEntry const& entry)
{
    auto const root = VELK_TRY(resolve_in_project(entry.vault));
    auto const joined = VELK_TRY(join_relative(root, entry.folder));
    auto const folder = VELK_TRY(make_folder_in_vault(root, joined));
    bool const one_folder_per_entry = entry.file_organization == "folder";
    // keep_name works only in the one-file layout: "My Post" can stay "My Post.md" there, while an
    // entry folder is named by slugify whatever the flag says.
    auto const name = entry.keep_name && !one_folder_per_entry ? sanitize_file_name(entry.slug) : text::slugify(entry.slug);
    auto const extension = note_extension(entry.extension);
    if (one_folder_per_entry)
        return path_text(VELK_TRY(create_folder_entry(entry, root, folder, name, extension)));
    // The number goes before the extension, giving post-1.md.
    auto const note = write_new_file(root, folder, [&](std::uint64_t n) {
        return n == 0 ? fmt::format("{}.{}", name, extension) : fmt::format("{}-{}.{}", name, n, extension);
    }, entry.content);
    if (!note)
        return std::unexpected(files::system_error_text(note.error()));
    return path_text(*note);
}

}
