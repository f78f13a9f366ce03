/*
 * Changes one marked setting in the site configuration file. `patch_site_config` reads the file
 * under a lock, finds the field with the scanner from the reading side, turns the new value into a
 * literal and has the line with the old value rewritten. The editing works on text alone:
 * `format_config_value` swaps the token and `splice_lines` puts the line back among the others.
 * Nothing is written unless the key, the kind, the value and the line pass their checks.
 */
#include "astro/site_config_patch.hpp"

#include "astro/site_config.hpp"
#include "content/link_paths.hpp"
#include "files/path_locks.hpp"
#include "files/read_text.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/path_key.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <mutex>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

// Reverses the decoding in `classify_config_value`: `it's` becomes `'it\'s'` in a single-quoted
// field and `"it's"` in a double-quoted one. A bool or number is used as given, so spaces around
// it make it fail.
std::expected<std::string, std::string> literal_for(ConfigField const& field, std::string_view value)
{
    if (field.value.value_kind == "bool") {
        if (value != "true" && value != "false")
            return std::unexpected(fmt::format("invalid bool value: {}", value));
        return std::string(value);
    }
    if (field.value.value_kind == "number") {
        if (!is_number_literal(value))
            return std::unexpected(fmt::format("invalid number value: {}", value));
        return std::string(value);
    }
    // Backslashes must be doubled first; done later, this would also double the ones added for
    // line breaks, tabs and quotes.
    auto escaped = content::replace_all(value, '\\', "\\\\");
    escaped = content::replace_all(escaped, '\n', "\\n");
    escaped = content::replace_all(escaped, '\r', "\\r");
    escaped = content::replace_all(escaped, '\t', "\\t");
    if (field.value.quote_style == "double")
        return "\"" + content::replace_all(escaped, '"', "\\\"") + "\"";
    return "'" + content::replace_all(escaped, '\'', "\\'") + "'";
}

// The new text of the file with the field's value line rewritten, or the message saying why not.
std::expected<std::string, std::string> patched_text(std::string_view text, ConfigField const& field, std::string_view literal)
{
    auto const lines = split_lines(text);
    auto const& key = field.key;
    if (field.placement == "inline") {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!has_inline_value(lines[i], key))
                continue;
            if (auto const line = format_config_value(lines[i], literal))
                return splice_lines(text, lines, i, *line);
        }
        return std::unexpected(fmt::format("could not patch inline [CONFIG:{}]", key));
    }
    auto const marker = fmt::format("[CONFIG:{}]", key);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(marker) == std::string_view::npos)
            continue;
        // A marker with a value on its own line belongs to that line; searching below it would
        // overwrite an unrelated setting.
        if (has_inline_value(lines[i], key) && parse_config_value_line(lines[i]))
            continue;
        auto const j = next_value_line(lines, i + 1);
        if (!j)
            continue;
        if (auto const line = format_config_value(lines[*j], literal))
            return splice_lines(text, lines, *j, *line);
    }
    return std::unexpected(fmt::format("could not patch [CONFIG:{}]", key));
}

}

// Cuts the line into the part before the value, the value token, what follows it and the comment,
// then joins them around `literal`. With `15`, `size: 12, // x` becomes `size: 15, // x`. The
// literal goes in unchecked, so it must already be quoted and escaped.
std::optional<std::string> format_config_value(std::string_view line, std::string_view literal)
{
    // Lines are cut at LF, so in a CRLF file the CR is still on the line. It is taken off for
    // parsing and put back at the end.
    bool const ended_with_cr = line.ends_with('\r');
    while (line.ends_with('\r'))
        line.remove_suffix(1);
    auto code = line;
    std::string_view comment;
    if (auto const at = line_comment_start(line)) {
        code = line.substr(0, *at);
        comment = line.substr(*at);
    }
    auto const colon = code.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto const after_colon = code.substr(colon + 1);
    // The leading space is the space on both sides less the trailing space. For ` 12, ` after the
    // colon that is 2 - 1 = 1, so the value starts two places after the colon.
    auto const value_start = colon + 1 + (after_colon.size() - text::trim_unicode_space(after_colon).size()
        - (after_colon.size() - text::trim_end_unicode_space(after_colon).size()));
    auto const trimmed_code = text::trim_end_unicode_space(code);
    // Only space follows the colon. The calls to `front` below need a value that is not empty.
    if (value_start >= trimmed_code.size())
        return std::nullopt;
    auto const value_text = trimmed_code.substr(value_start);
    auto const code_tail = code.substr(trimmed_code.size());

    // The whole value has to be one literal: the token search below looks only at its beginning
    // and would accept `true && x`.
    auto check = value_text;
    while (check.ends_with(','))
        check.remove_suffix(1);
    if (!classify_config_value(text::trim_end_unicode_space(check)))
        return std::nullopt;

    std::size_t token = 0;
    if (value_text.starts_with("true")) {
        token = 4;
    } else if (value_text.starts_with("false")) {
        token = 5;
    } else if (value_text.front() == '\'' || value_text.front() == '"') {
        char const quote = value_text.front();
        token = value_text.size();
        // Stops at the first quote that is not escaped. In `'a\'b',` that is index 5, so the token
        // is 6 long and the comma stays.
        for (std::size_t i = 1; i < value_text.size(); ++i) {
            if (value_text[i] == '\\') {
                ++i;
            } else if (value_text[i] == quote) {
                token = i + 1;
                break;
            }
        }
    } else {
        std::size_t i = value_text.front() == '+' || value_text.front() == '-' ? 1 : 0;
        // For `-1.5,` the scan stops at index 4, which leaves the comma outside the token.
        while (i < value_text.size() && ((value_text[i] >= '0' && value_text[i] <= '9') || value_text[i] == '.'))
            ++i;
        if (!is_number_literal(value_text.substr(0, i)))
            return std::nullopt;
        token = i;
    }
    std::string out(code.substr(0, value_start));
    out += literal;
    out += value_text.substr(token);
    out += code_tail;
    out += comment;
    if (ended_with_cr)
        out += '\r';
    return out;
}

// `lines` must be the pieces of `text` as `split_lines` cuts them. An `index` past the end
// replaces nothing.
std::string splice_lines(std::string_view text, std::vector<std::string_view> const& lines, std::size_t index,
    std::string_view line)
{
    std::string out;
    out.reserve(text.size() + line.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += i == index ? line : lines[i];
    }
    // With the lines from `split_lines`, a text ending in LF has an empty last line and the join
    // already ends in LF. This adds one when that empty line was itself replaced.
    if (text.ends_with('\n') && !out.ends_with('\n'))
        out += '\n';
    return out;
}

std::expected<void, std::string> patch_site_config(fs::path const& path, std::string_view key, std::string_view value,
    std::string_view value_kind)
{
    auto const resolved = vault::resolve_in_project(path);
    std::error_code error;
    if (!resolved || !fs::is_regular_file(*resolved, error))
        return std::unexpected("site config not found");
    // A patch reads, edits and writes the whole file: a second patch of it must start from the first one's result.
    auto const lock = files::path_lock(vault::path_key(*resolved));
    std::scoped_lock guard(*lock);

    auto const text = VELK_TRY(files::read_utf8_file(*resolved));
    auto const fields = collect_config_fields(text);
    auto const field = std::ranges::find(fields, key, &ConfigField::key);
    if (field == fields.end())
        return std::unexpected(fmt::format("no patchable [CONFIG:{}] marker", key));
    // The kind is taken from the file as it is now, so a caller that still expects a number where
    // the file holds a string is turned away before anything is written.
    if (field->value.value_kind != value_kind)
        return std::unexpected(fmt::format("value kind mismatch for {}: file has {}, patch sent {}", key,
            field->value.value_kind, value_kind));
    auto const literal = VELK_TRY(literal_for(*field, value));
    auto const updated = VELK_TRY(patched_text(text, *field, literal));
    auto const written = vault::write_project_file(*resolved, updated);
    if (!written)
        return std::unexpected(vault::describe_write_error(written.error(), *resolved));
    return {};
}

}
