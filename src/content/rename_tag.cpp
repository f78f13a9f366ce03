/*
 * Renames or removes one tag in the frontmatter of a vault's notes; lines without an edit are
 * copied back byte for byte. rename_tag builds a Rename and hands rewrite_notes a callback that
 * splits a note into lines, lets tag_edits decide which of them change, and joins them again. The
 * list may be written as "[a, b]", as "a, b" or as "- a" lines. Along this path a returned nothing
 * means the note stays as it is, while an empty item list means the tags line itself goes.
 */
#include "content/note_rewrite.hpp"
#include "content/tags.hpp"
#include "lib/try.hpp"
#include "vault/frontmatter.hpp"
#include "vault/scope.hpp"
#include "text/utf8_text.hpp"
#include "vault/yaml_inline.hpp"

#include <map>
#include <nlohmann/json.hpp>

namespace velk::content {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Quotes stay, unlike in normalize_tag: " ##work " gives "work", and "#" alone gives an empty
// string.
std::string clean_argument(std::string_view text)
{
    text = text::trim_unicode_space(text);
    while (text.starts_with('#'))
        text.remove_prefix(1);
    return std::string(text::trim_unicode_space(text));
}

// Both keys are lower-cased, so letter case is ignored when matching, while to_yaml keeps the case
// the caller gave.
struct Rename {
    std::string from_key;
    std::string to_key;
    // The new tag as YAML writes it; empty when the tag is removed.
    std::string to_yaml;
};

// A line split from its ending ("\n", "\r\n" or nothing).
struct Line {
    std::string_view body;
    std::string_view ending;
};

// Body plus ending is always the whole line again, so an edited line can keep its own ending:
// "a\r\n" gives "a" and "\r\n".
Line split_ending(std::string_view line)
{
    auto body = line;
    if (body.ends_with('\n'))
        body.remove_suffix(1);
    if (body.ends_with('\r'))
        body.remove_suffix(1);
    return { body, line.substr(body.size()) };
}

std::vector<std::string_view> split_items(std::string_view text)
{
    std::vector<std::string_view> items;
    std::size_t start = 0;
    // With "<=", empty text or a trailing comma still yields a last empty item: "a," gives "a" and
    // "". The last item sets start past the size, which ends the loop.
    while (start <= text.size()) {
        auto const end = std::min(text.find(',', start), text.size());
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Which items name the old tag, and whether another already names the new one.
struct Matches {
    std::vector<bool> matching;
    bool any { false };
    bool has_new { false };
};

Matches match_items(Rename const& rename, std::vector<std::string> const& keys)
{
    Matches matches;
    for (auto const& key : keys) {
        bool const match = key == rename.from_key;
        matches.matching.push_back(match);
        matches.any = matches.any || match;
        // When only the letter case changes, as from "Work" to "work", both keys are equal.
        // Skipping matches here keeps has_new false, so the item is rewritten and not dropped as a
        // duplicate.
        if (!match && !rename.to_key.empty() && key == rename.to_key)
            matches.has_new = true;
    }
    return matches;
}

// The items of an inline or comma list after the rename; nothing when the note does not hold the tag.
std::optional<std::vector<std::string>> renamed_items(Rename const& rename, std::vector<std::string_view> const& items)
{
    // The keys serve only for comparing; items that do not match go back with their own quotes and
    // spacing.
    std::vector<std::string> keys;
    for (auto item : items)
        keys.push_back(text::unicode_lower(normalize_tag(item)));
    auto const matches = match_items(rename, keys);
    if (!matches.any)
        return std::nullopt;
    std::vector<std::string> remaining;
    bool replaced = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!matches.matching[i]) {
            remaining.emplace_back(items[i]);
            continue;
        }
        // Only the first match takes the new name, and none does when the tag is removed or the
        // new one is already listed. Renaming a to b turns "a, c, a" into "b, c", and "b, a" into
        // "b".
        if (replaced || rename.to_yaml.empty() || matches.has_new)
            continue;
        replaced = true;
        // The trimmed view points into the item, so the pointer difference is the count of leading
        // space bytes. The space on both sides stays, while quotes around the old name go with it.
        auto const trimmed = text::trim_unicode_space(items[i]);
        auto const lead = static_cast<std::size_t>(trimmed.data() - items[i].data());
        remaining.push_back(std::string(items[i].substr(0, lead)) + rename.to_yaml
            + std::string(items[i].substr(lead + trimmed.size())));
    }
    return remaining;
}

// No space is added after the comma, since split_items left it in the items.
std::string join(std::vector<std::string> const& items)
{
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += items[i];
    }
    return joined;
}

// Edits of one note: a line number to its new text, or to nothing when the line goes.
using LineEdits = std::map<std::size_t, std::optional<std::string>>;

std::optional<LineEdits> block_list_edits(Rename const& rename, std::vector<std::string_view> const& lines, std::size_t tags_line,
    std::size_t closing)
{
    std::vector<std::size_t> item_lines;
    std::vector<std::string> keys;
    // Items may be indented or flush with the key, so the dash is tested before the indent. A line
    // that is neither, such as the next key, ends the list.
    for (auto i = tags_line + 1; i < closing; ++i) {
        auto const body = split_ending(lines[i]).body;
        auto const content = body.substr(std::min(body.find_first_not_of(" \t"), body.size()));
        if (content.starts_with("- ") || content == "-") {
            item_lines.push_back(i);
            // A lone "-" gives an empty key. It cannot match, as from_key is never empty, and so
            // counts as a remaining item.
            keys.push_back(text::unicode_lower(normalize_tag(content.substr(1))));
            continue;
        }
        // A nested value under the key is never edited.
        if (body.starts_with(' ') || body.starts_with('\t'))
            return std::nullopt;
        break;
    }
    auto const matches = match_items(rename, keys);
    if (!matches.any)
        return std::nullopt;
    LineEdits edits;
    std::size_t remaining = 0;
    bool replaced = false;
    for (std::size_t k = 0; k < item_lines.size(); ++k) {
        if (!matches.matching[k]) {
            ++remaining;
            continue;
        }
        auto const line = split_ending(lines[item_lines[k]]);
        if (!replaced && !rename.to_yaml.empty() && !matches.has_new) {
            replaced = true;
            ++remaining;
            // The dash is the first character after the indent, so "  -  work\r\n" renamed to job
            // becomes "  - job\r\n".
            auto const indent = line.body.substr(0, line.body.find('-'));
            edits[item_lines[k]] = std::string(indent) + "- " + rename.to_yaml + std::string(line.ending);
        } else {
            edits[item_lines[k]] = std::nullopt;
        }
    }
    // With no item left the key goes too, or a bare "tags:" would stay behind.
    if (remaining == 0)
        edits[tags_line] = std::nullopt;
    return edits;
}

std::optional<LineEdits> tag_edits(Rename const& rename, std::vector<std::string_view> const& lines)
{
    if (lines.empty() || !vault::is_frontmatter_fence(lines[0], false))
        return std::nullopt;
    std::size_t closing = 1;
    while (closing < lines.size() && !vault::is_frontmatter_fence(lines[closing], true))
        ++closing;
    // Without a closing fence nothing is edited, so body text is never taken for frontmatter.
    if (closing >= lines.size())
        return std::nullopt;
    std::size_t tags_line = 1;
    // Only a line that starts with "tags:" in its first column counts, and the first one wins; an
    // indented key is passed over.
    while (tags_line < closing && !split_ending(lines[tags_line]).body.starts_with("tags:"))
        ++tags_line;
    if (tags_line >= closing)
        return std::nullopt;
    auto const line = split_ending(lines[tags_line]);
    auto const after_colon = line.body.substr(5);
    auto const value = text::trim_unicode_space(after_colon);
    LineEdits edits;
    if (value.starts_with('[')) {
        auto const open = line.body.find('[');
        // Whatever follows the last bracket is kept. A list that does not close on this line, or
        // holds nothing, is left alone.
        auto const close = line.body.rfind(']');
        if (close == std::string_view::npos || close < open
            || text::trim_unicode_space(line.body.substr(open + 1, close - open - 1)).empty())
            return std::nullopt;
        auto const items = renamed_items(rename, split_items(line.body.substr(open + 1, close - open - 1)));
        if (!items)
            return std::nullopt;
        if (items->empty())
            edits[tags_line] = std::nullopt;
        else
            edits[tags_line] = std::string(line.body.substr(0, open + 1)) + join(*items) + std::string(line.body.substr(close))
                + std::string(line.ending);
        return edits;
    }
    if (!value.empty()) {
        auto const items = renamed_items(rename, split_items(value));
        if (!items)
            return std::nullopt;
        // The gap keeps the spacing after the colon; space after the value is dropped.
        auto const gap = after_colon.substr(0, static_cast<std::size_t>(value.data() - after_colon.data()));
        if (items->empty())
            edits[tags_line] = std::nullopt;
        else
            edits[tags_line] = "tags:" + std::string(gap) + join(*items) + std::string(line.ending);
        return edits;
    }
    return block_list_edits(rename, lines, tags_line, closing);
}

std::optional<std::string> rename_in_note(Rename const& rename, std::string_view text)
{
    // The mark is set aside so that the first line begins with the fence itself, and it is put
    // back in front of the result.
    bool const has_mark = text.starts_with(byte_order_mark);
    if (has_mark)
        text.remove_prefix(byte_order_mark.size());
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        // Without a further line feed, find gives npos and the end becomes text.size(). For "a\nb"
        // the ends are 2 and 3.
        auto const end = std::min(text.find('\n', start), text.size() - 1) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    auto const edits = tag_edits(rename, lines);
    if (!edits || edits->empty())
        return std::nullopt;
    std::string out(has_mark ? byte_order_mark : std::string_view());
    out.reserve(text.size() + 64);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line missing from the edits is copied; one present without text is left out, ending
        // included.
        auto const edit = edits->find(i);
        if (edit == edits->end())
            out += lines[i];
        else if (edit->second)
            out += *edit->second;
    }
    return out;
}

}

// Strips one matching pair of quotes, then the "#" marks inside it: "\"#Work\"" gives "Work".
// Letter case is kept, so callers lower-case the result before comparing.
std::string normalize_tag(std::string_view item)
{
    item = text::trim_unicode_space(item);
    if (item.size() >= 2 && ((item.front() == '"' && item.back() == '"') || (item.front() == '\'' && item.back() == '\'')))
        item = item.substr(1, item.size() - 2);
    item = text::trim_unicode_space(item);
    while (item.starts_with('#'))
        item.remove_prefix(1);
    return std::string(text::trim_unicode_space(item));
}

std::expected<BulkRewrite, std::string> rename_tag(std::filesystem::path const& vault, std::string_view from, std::string_view to)
{
    auto const from_clean = clean_argument(from);
    if (from_clean.empty())
        return std::unexpected("empty tag");
    // An empty new name is no error: it leaves to_key and to_yaml empty, which removes the tag.
    auto const to_clean = clean_argument(to);
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    Rename const rename { text::unicode_lower(from_clean), text::unicode_lower(to_clean),
        to_clean.empty() ? std::string() : vault::yaml_inline_value(nlohmann::json(to_clean)) };
    return rewrite_notes(root, walk_vault_files(root), RewriteRules { std::nullopt, MissingNote::Skip },
        [&](VaultFile const&, std::string const& text) { return rename_in_note(rename, text); });
}

}
