#include "content/rewrite_links.hpp"

#include "content/link_index.hpp"
#include "content/link_paths.hpp"
#include "content/link_scanners.hpp"
#include "content/note_rewrite.hpp"
#include "content/site_routes.hpp"
#include "lib/try.hpp"
#include "vault/frontmatter.hpp"
#include "vault/scope.hpp"
#include "text/utf8_text.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {

namespace {

constexpr std::size_t rewrite_cap_bytes = 1'048'576;

// Whether the note declares its own route: a "slug" that is a non-blank text, true, any number, a list
// or an object.
bool declares_slug(std::string const& path)
{
    auto const frontmatter = vault::read_note_parts(path);
    auto const slug = frontmatter.find("slug");
    if (slug == frontmatter.end())
        return false;
    if (slug->is_string())
        return !text::trim_unicode_space(slug->get_ref<std::string const&>()).empty();
    if (slug->is_boolean())
        return slug->get<bool>();
    return slug->is_number() || slug->is_array() || slug->is_object();
}

struct Move {
    std::string old_path;
    std::string old_key;
    std::string new_path;
    std::string new_key;
    std::string old_route;
    bool has_slug { false };
    // The page's addresses when the interface knows them: keys compared, and the new address as served.
    std::optional<std::string> old_address_key;
    std::string new_address;
    bool address_changed { false };
    // The vault as it was before the move (links are matched against it) and as it is now (new targets
    // are checked against it).
    NoteIndex before;
    NoteIndex after;
};

bool names(std::optional<std::string> const& resolved, std::string const& key)
{
    return resolved && text::unicode_lower(*resolved) == key;
}

// The new target of a relative link in `folder`: the relative path, or the same marked "./" when read from
// the vault root it would name another file.
std::string relative_target(Move const& move, std::string_view folder)
{
    auto url = relative_url(folder, move.new_path);
    if (names(resolve_markdown_link(move.after, folder, url), move.new_key) || url.starts_with("../"))
        return url;
    return "./" + url;
}

// The new address in the form `written` had: its trailing slash and its query kept.
std::string address_target(Move const& move, std::string_view written)
{
    auto const query_at = written.find('?');
    auto const path = written.substr(0, query_at);
    auto const query = query_at == std::string_view::npos ? std::string_view() : written.substr(query_at);
    std::string address = move.new_address;
    while (address.size() > 1 && address.ends_with('/'))
        address.pop_back();
    if (path.ends_with('/') && !address.ends_with('/'))
        address.push_back('/');
    return address + std::string(query);
}

std::optional<std::string> markdown_target(Move const& move, std::string_view folder, std::string_view span)
{
    auto const raw = text::trim_unicode_space(span);
    if (is_external_target(raw))
        return std::nullopt;
    auto const hash = raw.find('#');
    auto const path_part = raw.substr(0, hash);
    auto const fragment = hash == std::string_view::npos ? std::string_view() : raw.substr(hash);
    bool const from_root = path_part.starts_with('/');
    if (from_root && move.old_address_key && route_key(path_part) == *move.old_address_key)
        return move.address_changed ? address_target(move, path_part) + std::string(fragment) : std::optional<std::string>();
    bool matches = names(resolve_markdown_link(move.before, folder, raw), move.old_key);
    if (!matches && from_root && !move.old_address_key) {
        auto decoded = percent_decode(path_part);
        std::string_view trimmed = decoded;
        while (trimmed.starts_with('/'))
            trimmed.remove_prefix(1);
        while (trimmed.ends_with('/'))
            trimmed.remove_suffix(1);
        matches = "/" + text::unicode_lower(trimmed) == move.old_route;
    }
    if (!matches)
        return std::nullopt;
    if (!from_root)
        return relative_target(move, folder) + std::string(fragment);
    // The note's own slug fixes its route, so links by route stay as they are.
    if (move.has_slug)
        return std::nullopt;
    return site_path_for(move.new_path, path_part.ends_with('/')) + std::string(fragment);
}

std::optional<std::string> wikilink_target(Move const& move, std::string_view span)
{
    auto const target = text::trim_unicode_space(span);
    auto const name = wikilink_name(target);
    if (name.empty() || !names(resolve_wikilink(move.before, target), move.old_key))
        return std::nullopt;
    bool const with_extension = name.find('.') != std::string_view::npos;
    auto const new_name = std::string(file_name_of(move.new_path));
    // The bare name where it leads to the moved note; else the path, which always does.
    std::vector<std::string> candidates { with_extension ? new_name : std::string(stem_of(new_name)) };
    if (!with_extension)
        candidates.push_back(move.new_path.substr(0, move.new_path.size() - new_name.size()) + std::string(stem_of(new_name)));
    candidates.push_back(move.new_path);
    std::string chosen = candidates.back();
    for (auto const& candidate : candidates) {
        if (names(resolve_wikilink(move.after, candidate), move.new_key)) {
            chosen = candidate;
            break;
        }
    }
    // The white space around the target stays; a folder written in the link goes with the old name.
    auto const leading = span.substr(0, static_cast<std::size_t>(target.data() - span.data()));
    auto const trailing = span.substr(leading.size() + target.size());
    return std::string(leading) + chosen + std::string(trailing);
}

std::optional<std::string> rewrite_note(Move const& move, VaultFile const& note, std::string const& text)
{
    auto const folder = folder_of(note.rel_path);
    std::vector<Replacement> replacements;
    for_each_link_line(text, [&](ScannedLine const& scanned) {
        std::string_view const masked = scanned.masked;
        auto add = [&](std::size_t start, std::size_t end, std::optional<std::string> target) {
            if (target)
                replacements.push_back({ scanned.offset + start, scanned.offset + end, std::move(*target) });
        };
        std::vector<LinkSpan> spans;
        if (auto definition = find_reference_definition(masked))
            spans.push_back(*definition);
        std::ranges::copy(find_markdown_links(masked), std::back_inserter(spans));
        for (auto span : spans)
            add(span.start, span.end, markdown_target(move, folder, masked.substr(span.start, span.end - span.start)));
        for (auto span : find_wikilinks(masked))
            add(span.start, span.end, wikilink_target(move, masked.substr(span.start, span.end - span.start)));
    });
    if (replacements.empty())
        return std::nullopt;
    return apply_replacements(text, std::move(replacements));
}

}

std::expected<BulkRewrite, std::string> rewrite_links(std::filesystem::path const& vault, std::string const& old_rel,
    std::string const& new_rel, std::optional<AddressChange> const& address)
{
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    Move move;
    move.old_path = normalize_rel_path(old_rel);
    move.new_path = normalize_rel_path(new_rel);
    if (move.old_path.empty() || move.new_path.empty())
        return std::unexpected("empty path");
    move.old_key = text::unicode_lower(move.old_path);
    move.new_key = text::unicode_lower(move.new_path);

    auto const files = walk_vault_files(root);
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool old_walked = false;
    bool new_walked = false;
    for (auto const& file : files) {
        auto const key = text::unicode_lower(file.rel_path);
        old_walked = old_walked || key == move.old_key;
        new_walked = new_walked || key == move.new_key;
        after.push_back(file.rel_path);
        // Before the move the new path was not there: let it not steal links that named the old one.
        if (key != move.new_key || key == move.old_key)
            before.push_back(file.rel_path);
    }
    if (!old_walked)
        before.push_back(move.old_path);
    if (!new_walked)
        after.push_back(move.new_path);
    move.before = build_note_index(before);
    move.after = build_note_index(after);
    move.has_slug = declares_slug((root / move.new_path).native());
    move.old_route = site_path_for(move.old_path, false);
    if (address && !address->from.empty() && !address->to.empty()) {
        move.old_address_key = route_key(address->from);
        move.new_address = address->to;
        move.address_changed = route_key(address->to) != *move.old_address_key;
    }

    return rewrite_notes(root, files, RewriteRules { rewrite_cap_bytes, MissingNote::PassOver },
        [&](VaultFile const& note, std::string const& text) { return rewrite_note(move, note, text); });
}

}
