/*
 * Reads tags out of note frontmatter and counts them over a whole vault. Each raw value is cleaned
 * and dropped if nothing remains, then tallied under its lower-cased form, so spellings that
 * differ only in case are counted together. The result shows each group under its most frequent
 * spelling, with the highest counts first.
 */
#include "content/tags.hpp"

#include "lib/try.hpp"
#include "vault/notes_index.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace velk::content {

namespace {

// Trimming happens on both sides of removing "#", so " # work " becomes "work". A piece made only
// of "#" and spaces ends up empty, and `add_piece` drops it.
std::string_view clean_tag(std::string_view piece)
{
    piece = text::trim_unicode_space(piece);
    while (piece.starts_with('#'))
        piece.remove_prefix(1);
    return text::trim_unicode_space(piece);
}

void add_piece(std::vector<std::string>& tags, std::string_view piece)
{
    auto const cleaned = clean_tag(piece);
    if (!cleaned.empty())
        tags.emplace_back(cleaned);
}

}

void to_json(nlohmann::json& json, TagCount const& count)
{
    json = nlohmann::json::object();
    json["tag"] = count.tag;
    json["count"] = count.count;
}

std::vector<std::string> frontmatter_tags(nlohmann::json const& frontmatter)
{
    std::vector<std::string> tags;
    if (!frontmatter.is_object())
        return tags;
    auto const value = frontmatter.find("tags");
    if (value == frontmatter.end())
        return tags;
    if (value->is_array()) {
        // Strings in an array are not split at commas, unlike a single string value: the item "a,
        // b" stays one tag. Items that are neither strings nor numbers are ignored.
        for (auto const& item : *value) {
            if (item.is_string())
                add_piece(tags, item.get_ref<std::string const&>());
            else if (item.is_number())
                add_piece(tags, item.dump());
        }
    } else if (value->is_string()) {
        std::string_view text = value->get_ref<std::string const&>();
        std::size_t start = 0;
        // A start equal to the size is still allowed, so empty text and a trailing comma yield an
        // empty piece, which is dropped.
        while (start <= text.size()) {
            auto end = std::min(text.find(',', start), text.size());
            add_piece(tags, text.substr(start, end - start));
            start = end + 1;
        }
    } else if (value->is_number()) {
        add_piece(tags, value->dump());
    }
    return tags;
}

std::expected<std::vector<TagCount>, std::string> list_tags(std::filesystem::path const& vault)
{
    auto const notes = VELK_TRY(vault::scan_notes(vault));
    // `total` is the sum of the counts in `written`. With "Work" twice and "work" once, the group
    // is reported as "Work" with 3.
    struct Tally {
        std::uint32_t total { 0 };
        std::map<std::string, std::uint32_t> written;
    };
    std::map<std::string, Tally> tallies;
    for (auto const& note : notes) {
        for (auto& tag : frontmatter_tags(note.frontmatter)) {
            // The key is made before the tag is moved into `written` below; the order matters
            // because the move leaves `tag` unspecified. A tag repeated within one note counts
            // each time.
            auto& tally = tallies[text::unicode_lower(tag)];
            ++tally.total;
            ++tally.written[std::move(tag)];
        }
    }
    std::vector<std::pair<std::string const*, TagCount>> counts;
    for (auto const& [key, tally] : tallies) {
        // The map is in byte order, so the first form with the highest count wins ties.
        auto const best = std::ranges::max_element(tally.written, [](auto const& a, auto const& b) { return a.second < b.second; });
        counts.push_back({ &key, TagCount { best->first, tally.total } });
    }
    // `tallies` is in lower-cased byte order already; a stable sort by count keeps it among equals.
    std::ranges::stable_sort(counts, [](auto const& a, auto const& b) { return a.second.count > b.second.count; });
    std::vector<TagCount> result;
    result.reserve(counts.size());
    for (auto& [key, count] : counts)
        result.push_back(std::move(count));
    return result;
}

}
