/*
 * Sets one top-level frontmatter key by editing lines, so the rest of the note keeps its exact
 * bytes instead of passing through a YAML parser and writer. The text is cut into views that keep
 * their line ends, the block and the key's lines are located, and the output is put together from
 * the kept lines and one new line. The file version checks the path and key first, and writes only
 * after the whole new text has been built.
 */
#include "vault/frontmatter_edit.hpp"

#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/file_kinds.hpp"
#include "vault/frontmatter.hpp"
#include "vault/note_files.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"
#include "vault/yaml_inline.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace velk::vault {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view without_line_end(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool is_blank(std::string_view line)
{
    // Only line ends are stripped, so a line of spaces is not blank here; is_continuation claims
    // it.
    return without_line_end(line).empty();
}

// A line that still belongs to the value above it: indented, or a list item at the first column.
bool is_continuation(std::string_view line)
{
    if (line.starts_with(' ') || line.starts_with('\t'))
        return true;
    auto const bare = without_line_end(line);
    return bare.starts_with("- ") || bare == "-";
}

// Lines cut after each line feed, each keeping its line end; a last piece without one is a line.
std::vector<std::string_view> split_lines(std::string_view body)
{
    std::vector<std::string_view> lines;
    while (!body.empty()) {
        auto const end = body.find('\n');
        auto const length = end == std::string_view::npos ? body.size() : end + 1;
        lines.push_back(body.substr(0, length));
        body.remove_prefix(length);
    }
    return lines;
}

// One past the last line of the value starting at `key_line`, never reaching `closing`. Blank
// lines count only when more continuation lines follow them, so a block scalar with an empty line
// is replaced whole.
std::size_t value_end(std::vector<std::string_view> const& lines, std::size_t key_line, std::size_t closing)
{
    std::size_t end = key_line + 1;
    std::size_t probe = end;
    while (probe < closing) {
        if (is_continuation(lines[probe])) {
            // `end` moves only on a continuation line, while `probe` runs ahead over blanks. With
            // "tags:" at 1, "- a" at 2, a blank at 3, "- b" at 4, a blank at 5 and the closer at
            // 6, the result is 5: the inner blank belongs to the value, the trailing one stays.
            end = ++probe;
        } else if (is_blank(lines[probe])) {
            ++probe;
        } else {
            break;
        }
    }
    return end;
}

}

bool is_key_line(std::string_view line, std::string_view key)
{
    line = without_line_end(line);
    // The size test has to precede the index. The character after the key must be the colon, so
    // "tag" does not match "tags: x".
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':')
        return false;
    // YAML wants white space or the line's end after the colon, so "title:x" is no entry for
    // "title".
    auto const rest = line.substr(key.size() + 1);
    return rest.empty() || rest.front() == ' ' || rest.front() == '\t';
}

std::expected<std::string, std::string> set_frontmatter_value(std::string_view text, std::string_view key,
    nlohmann::json const& value)
{
    // A single "\r\n" anywhere in the text decides the ending of the added lines; existing lines
    // keep their own.
    std::string_view const line_end = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::string const new_line = std::string(key).append(": ").append(yaml_inline_value(value)).append(line_end);
    std::string_view mark;
    std::string_view body = text;
    if (body.starts_with(byte_order_mark)) {
        mark = byte_order_mark;
        body.remove_prefix(byte_order_mark.size());
    }
    auto const lines = split_lines(body);
    std::string out(mark);
    if (lines.empty() || !is_frontmatter_fence(lines.front(), false)) {
        // The byte-order mark is already in `out`, so it stays the first thing in the file, ahead
        // of the new block.
        out.append("---").append(line_end).append(new_line).append("---").append(line_end).append(body);
        return out;
    }
    std::size_t closing = 1;
    while (closing < lines.size() && !is_frontmatter_fence(lines[closing], true))
        ++closing;
    // Without a closer there is no telling where the block ends and the note's text begins, so
    // nothing is edited.
    if (closing == lines.size())
        return std::unexpected("unterminated frontmatter block");

    std::optional<std::size_t> key_line;
    for (std::size_t i = 1; i < closing && !key_line; ++i)
        if (is_key_line(lines[i], key))
            key_line = i;
    // Marks the lines to leave out. The first key line is not marked, since the output loop
    // replaces it where it stands and so keeps the order of the keys.
    std::vector<bool> dropped(lines.size(), false);
    if (key_line) {
        auto end = value_end(lines, *key_line, closing);
        std::fill(dropped.begin() + static_cast<std::ptrdiff_t>(*key_line) + 1, dropped.begin() + static_cast<std::ptrdiff_t>(end), true);
        for (auto i = end; i < closing; ++i) {
            if (!is_key_line(lines[i], key))
                continue;
            auto const duplicate_end = value_end(lines, i, closing);
            std::fill(dropped.begin() + static_cast<std::ptrdiff_t>(i), dropped.begin() + static_cast<std::ptrdiff_t>(duplicate_end), true);
            // The loop's own ++i then lands on the first line after the duplicate.
            i = duplicate_end - 1;
        }
    }
    // Marks are set only below `closing`, so the closing fence and the note's text are copied
    // unchanged.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!key_line && i == closing)
            out.append(new_line);
        if (key_line && i == *key_line)
            out.append(new_line);
        else if (!dropped[i])
            out.append(lines[i]);
    }
    return out;
}

std::expected<void, std::string> update_frontmatter_value(std::filesystem::path const& vault,
    std::filesystem::path const& path, std::string const& key, nlohmann::json const& value)
{
    auto const target = VELK_TRY(resolve_vault_target(vault, path));
    if (!is_note_file(target))
        return std::unexpected("not a markdown file");
    // Trimming serves this test only; the key is written as it was given.
    if (text::trim_unicode_space(key).empty())
        return std::unexpected("empty key");
    // A line break would write a second entry, or break the block, under the guise of one key.
    if (key.find_first_of("\r\n") != std::string::npos)
        return std::unexpected("invalid key");
    // A strict read: a note that is not valid UTF-8 is refused, because writing back a repaired
    // copy would change bytes outside the edited key.
    auto const text = VELK_TRY(files::read_utf8_file(target));
    auto const updated = VELK_TRY(set_frontmatter_value(text, key, value));
    auto const written = write_project_file(target, updated);
    if (!written)
        return std::unexpected(describe_write_error(written.error(), target));
    return {};
}

}
