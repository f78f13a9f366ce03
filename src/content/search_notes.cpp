#include "content/search_notes.hpp"

#include "lib/try.hpp"
#include "vault/frontmatter.hpp"
#include "vault/note_walk.hpp"
#include "vault/parallel_for.hpp"
#include "vault/path_key.hpp"
#include "files/read_text.hpp"
#include "vault/scope.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

namespace velk::content {

namespace {

constexpr std::size_t search_cap_bytes = 1'048'576;
constexpr std::size_t hits_per_file = 3;
constexpr std::size_t snippet_chars = 160;

struct Query {
    // Lower-cased, as text and as characters.
    std::string text;
    std::u32string chars;
    bool ascii { false };
    // Finds the lower-cased query in ASCII-lower-cased text.
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher;
};

struct FileMatch {
    std::vector<SearchHit> hits;
    std::uint64_t score { 0 };
    bool flagged { false };
};

bool is_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u32string code_points(std::string_view text)
{
    std::u32string chars;
    text::for_each_code_point(text, [&](char32_t c, std::string_view) { chars.push_back(c); });
    return chars;
}

std::size_t count_occurrences(std::string_view haystack, std::string_view needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

// Where the query first matches in the line, in characters: each query character equals the line's
// character or the first character of its lower-case form. Also the number of occurrences.
struct LineMatch {
    std::size_t position { 0 };
    std::size_t count { 0 };
};

std::optional<LineMatch> match_line(Query const& query, std::string_view line, std::string_view lowered_ascii)
{
    if (query.ascii && is_ascii(line)) {
        if (line.size() < query.text.size())
            return std::nullopt;
        auto const at = lowered_ascii.find(query.text);
        if (at == std::string_view::npos)
            return std::nullopt;
        return LineMatch { at, std::max<std::size_t>(1, count_occurrences(lowered_ascii, query.text)) };
    }
    auto const chars = code_points(line);
    auto const& wanted = query.chars;
    if (chars.size() < wanted.size())
        return std::nullopt;
    for (std::size_t p = 0; p + wanted.size() <= chars.size(); ++p) {
        bool found = true;
        for (std::size_t k = 0; k < wanted.size() && found; ++k) {
            auto const c = chars[p + k];
            found = wanted[k] == c || wanted[k] == static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
        }
        if (found)
            return LineMatch { p, std::max<std::size_t>(1, count_occurrences(text::unicode_lower(line), query.text)) };
    }
    return std::nullopt;
}

std::string snippet_of(std::string_view line, std::size_t position)
{
    auto const trimmed = text::trim_unicode_space(line);
    auto const chars = code_points(trimmed);
    auto const n = chars.size();
    if (n <= snippet_chars)
        return std::string(trimmed);
    auto start = std::min(n - 1, position) >= 80 ? std::min(n - 1, position) - 80 : 0;
    if (start + snippet_chars > n)
        start = n - snippet_chars;
    // Back to bytes: walk the characters up to the window.
    std::size_t index = 0;
    std::size_t byte_start = 0;
    std::size_t byte_end = trimmed.size();
    std::size_t offset = 0;
    text::for_each_code_point(trimmed, [&](char32_t, std::string_view bytes) {
        if (index == start)
            byte_start = offset;
        if (index == start + snippet_chars)
            byte_end = offset;
        ++index;
        offset += bytes.size();
    });
    return text::lossy_utf8(trimmed.substr(byte_start, byte_end - byte_start));
}

bool is_title_line(std::string_view line) { return line.starts_with("title:") || line.starts_with("title :"); }

std::optional<FileMatch> search_file(Query const& query, vault::NoteFile const& file)
{
    auto text = files::read_file_capped(file.path, search_cap_bytes);
    if (!text)
        return std::nullopt;
    auto const names = vault::note_names(file);
    FileMatch match;
    std::string lowered;
    if (query.ascii) {
        lowered = text::ascii_lower(*text);
        // Only the dotted capital I and the Kelvin sign fold onto ASCII letters: without them, no
        // occurrence in the whole text means no line can match.
        bool const may_fold = text->find("\xC4\xB0") != std::string::npos || text->find("\xE2\x84\xAA") != std::string::npos;
        if (!may_fold && std::search(lowered.cbegin(), lowered.cend(), query.searcher) == lowered.cend())
            text->clear();
    }
    std::string_view const all = *text;
    bool in_frontmatter = false;
    std::uint32_t number = 0;
    for (std::size_t offset = 0; offset < all.size(); ++number) {
        auto const newline = all.find('\n', offset);
        auto const end = newline == std::string_view::npos ? all.size() : newline;
        auto line = all.substr(offset, end - offset);
        if (newline != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        std::string_view const lowered_line = query.ascii ? std::string_view(lowered).substr(offset, line.size()) : std::string_view();
        offset = newline == std::string_view::npos ? all.size() : newline + 1;
        if (number == 0 && vault::is_frontmatter_fence(line, false)) {
            in_frontmatter = true;
            continue;
        }
        if (in_frontmatter && vault::is_frontmatter_fence(line, true)) {
            in_frontmatter = false;
            continue;
        }
        auto const found = match_line(query, line, lowered_line);
        if (!found)
            continue;
        match.score += found->count;
        bool const title = in_frontmatter && is_title_line(line);
        match.flagged = match.flagged || title;
        if (match.hits.size() < hits_per_file)
            match.hits.push_back(SearchHit { text::lossy_utf8(file.path), names.rel_path, number + 1, snippet_of(line, found->position), title });
    }
    auto const stem = text::unicode_lower(names.name);
    if (!stem.empty() && stem.find(query.text) != std::string::npos) {
        if (!match.hits.empty())
            match.hits.front().title_hit = true;
        else
            match.hits.push_back(SearchHit { text::lossy_utf8(file.path), names.rel_path, 0, text::lossy_utf8(file.file_name), true });
        match.score += 1;
        match.flagged = true;
    }
    if (match.hits.empty())
        return std::nullopt;
    return match;
}

}

void to_json(nlohmann::json& json, SearchHit const& hit)
{
    json = nlohmann::json::object();
    json["path"] = hit.path;
    json["relPath"] = hit.rel_path;
    json["line"] = hit.line;
    json["snippet"] = hit.snippet;
    json["titleHit"] = hit.title_hit;
}

std::expected<std::vector<SearchHit>, std::string> search_notes(std::filesystem::path const& vault, std::string const& query,
    std::size_t limit)
{
    auto const trimmed = text::trim_unicode_space(query);
    if (code_points(trimmed).size() < 2)
        return std::vector<SearchHit> {};
    auto const root = VELK_TRY(vault::resolve_in_project(vault));
    auto lowered = text::unicode_lower(trimmed);
    Query const prepared { lowered, code_points(lowered), is_ascii(lowered),
        std::boyer_moore_horspool_searcher<std::string::const_iterator>(lowered.cbegin(), lowered.cend()) };

    std::vector<vault::NoteFile> files;
    vault::walk_note_files(root, [&](vault::NoteFile&& file) { files.push_back(std::move(file)); });
    std::vector<std::optional<FileMatch>> matches(files.size());
    vault::parallel_for(files.size(), [&](std::size_t i) { matches[i] = search_file(prepared, files[i]); });

    std::vector<FileMatch*> ranked;
    for (auto& match : matches)
        if (match)
            ranked.push_back(&*match);
    std::ranges::stable_sort(ranked, [](FileMatch const* a, FileMatch const* b) {
        return a->flagged != b->flagged ? a->flagged : a->score > b->score;
    });
    std::vector<SearchHit> hits;
    for (auto* match : ranked)
        for (auto& hit : match->hits) {
            if (hits.size() >= limit)
                return hits;
            hits.push_back(std::move(hit));
        }
    return hits;
}

}
