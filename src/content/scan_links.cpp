/*
 * Collects the links of a vault's notes and resolves each against the vault's files and the site's
 * routes. scan_links first builds one index over every walked file, then note_links reads the
 * notes in parallel, going line by line and passing each link to add_markdown_link or
 * add_wikilink. These record a resolved link, record a broken one, or drop it. The workers share
 * only the index and the routes, which they read through const references, and the results are
 * joined in walk order.
 */
#include "content/scan_links.hpp"

#include "content/link_index.hpp"
#include "content/link_scanners.hpp"
#include "content/site_routes.hpp"
#include "lib/try.hpp"
#include "vault/file_kinds.hpp"
#include "vault/parallel_for.hpp"
#include "files/read_text.hpp"
#include "vault/scope.hpp"
#include "text/utf8_text.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {

namespace {

constexpr std::size_t scan_cap_bytes = 1'048'576;

// What every link of one scan is resolved against.
struct Targets {
    NoteIndex const& index;
    SiteRoutes const& routes;
};

void add_markdown_link(std::vector<LinkRef>& links, Targets const& targets, VaultFile const& note, std::uint32_t line,
    std::string_view span)
{
    auto const raw = text::trim_unicode_space(span);
    if (is_external_target(raw))
        return;
    // A file in the vault wins over a site route; the route is tried only when no file matches.
    auto target = resolve_markdown_link(targets.index, folder_of(note.rel_path), raw);
    if (!target)
        target = resolve_site_address(targets.index, targets.routes, raw);
    if (target) {
        links.push_back({ note.rel_path, std::move(*target), "markdown", line, std::string(raw), true });
        return;
    }
    // An image that is not there, or a site route that is no known page, is no broken link to a note.
    if (is_image_path(raw) || text::trim_unicode_space(raw.substr(0, raw.find('#'))).starts_with('/'))
        return;
    links.push_back({ note.rel_path, {}, "markdown", line, std::string(raw), false });
}

void add_wikilink(std::vector<LinkRef>& links, NoteIndex const& index, VaultFile const& note, std::uint32_t line,
    std::string_view span, bool embed)
{
    // The whole target is used for resolving, but the bare name decides whether there is a link at
    // all and whether it is an image.
    auto const target = text::trim_unicode_space(span);
    auto const name = wikilink_name(target);
    if (name.empty())
        return;
    char const* kind = embed ? "embed" : "wikilink";
    if (auto resolved = resolve_wikilink(index, target)) {
        links.push_back({ note.rel_path, std::move(*resolved), kind, line, std::string(target), true });
        return;
    }
    // A missing image is dropped, as for Markdown links; any other unresolved name is recorded
    // with an empty target.
    if (!is_image_path(name))
        links.push_back({ note.rel_path, {}, kind, line, std::string(target), false });
}

std::vector<LinkRef> note_links(Targets const& targets, VaultFile const& note)
{
    std::vector<LinkRef> links;
    // A note that cannot be read gives no links and does not fail the scan.
    auto const text = files::read_file_capped(note.path, scan_cap_bytes);
    if (!text)
        return links;
    // The links own copies of their strings, so they stay valid after the text is gone.
    for_each_link_line(*text, [&](ScannedLine const& scanned) {
        std::string_view const masked = scanned.masked;
        // The masked line keeps the offsets and, outside code spans, the bytes of the line.
        if (auto definition = find_reference_definition(masked))
            add_markdown_link(links, targets, note, scanned.number, masked.substr(definition->start, definition->end - definition->start));
        for (auto span : find_markdown_links(masked))
            add_markdown_link(links, targets, note, scanned.number, masked.substr(span.start, span.end - span.start));
        for (auto span : find_wikilinks(masked))
            add_wikilink(links, targets.index, note, scanned.number, masked.substr(span.start, span.end - span.start), span.embed);
    });
    return links;
}

}

void to_json(nlohmann::json& json, LinkRef const& link)
{
    // Starting from a fresh object discards whatever the value held before.
    json = nlohmann::json::object();
    json["sourceRel"] = link.source_rel;
    json["targetRel"] = link.target_rel;
    json["kind"] = link.kind;
    json["line"] = link.line;
    json["raw"] = link.raw;
    json["resolved"] = link.resolved;
}

std::expected<std::vector<LinkRef>, std::string> scan_links(std::filesystem::path const& vault, SiteRoutes const& routes)
{
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    auto const files = walk_vault_files(root);
    std::vector<std::string> rel_paths;
    rel_paths.reserve(files.size());
    // These point into files, which is const and outlives the parallel work, so they stay valid.
    std::vector<VaultFile const*> notes;
    for (auto const& file : files) {
        rel_paths.push_back(file.rel_path);
        if (vault::has_markdown_extension(file_name_of(file.rel_path)))
            notes.push_back(&file);
    }
    // The index takes every walked path, not just the notes, so links to images and other files
    // can resolve too.
    auto const index = build_note_index(rel_paths);
    Targets const targets { index, routes };
    // One slot per note, sized beforehand: each worker writes only its own slot, so no lock is
    // needed and the order does not depend on which finishes first.
    std::vector<std::vector<LinkRef>> per_note(notes.size());
    vault::parallel_for(notes.size(), [&](std::size_t i) { per_note[i] = note_links(targets, *notes[i]); });
    std::vector<LinkRef> links;
    for (auto& found : per_note)
        std::ranges::move(found, std::back_inserter(links));
    return links;
}

}
