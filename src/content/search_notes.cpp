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
#include <fcntl.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<LineMatch> match_line(Query const& query, std::string_view line)
{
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

// The first 1 MiB of the file as text, invalid UTF-8 replaced; a leading byte-order mark is left for the
// caller to skip. Read in one go into `bytes` (kept by the caller's thread from file to file), and valid
// text, nearly every note, is not copied again.
bool read_note_head(std::string const& path, std::string& bytes)
{
    // O_NONBLOCK: a FIFO named like a note must not hang the search; regular files ignore it.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bytes.clear();
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(info.st_size) + 1, search_cap_bytes));
    bool const ok = files::read_up_to(fd, bytes, search_cap_bytes);
    ::close(fd);
    if (!ok)
        return false;
    if (!text::is_valid_utf8(bytes))
        bytes = text::lossy_utf8(bytes);
    return true;
}

// `text` with A to Z lower-cased into `lowered`, which keeps its allocation from note to note.
void ascii_lower_into(std::string_view text, std::string& lowered)
{
    lowered.resize(text.size());
    std::ranges::transform(text, lowered.begin(), [](char c) {
        return static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
    });
}

// Characters before `byte` in valid UTF-8: every byte but the continuation bytes starts one.
std::size_t chars_before(std::string_view line, std::size_t byte)
{
    return static_cast<std::size_t>(std::ranges::count_if(line.substr(0, byte), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One line of a note: from its start to its line feed, a "\r" just before the feed dropped.
struct NoteLine {
    std::string_view text;
    std::size_t start { 0 };
    // Where the next line starts.
    std::size_t next { 0 };
};

NoteLine line_at(std::string_view all, std::size_t start)
{
    auto const newline = all.find('\n', start);
    auto const end = newline == std::string_view::npos ? all.size() : newline;
    auto text = all.substr(start, end - start);
    if (newline != std::string_view::npos && text.ends_with('\r'))
        text.remove_suffix(1);
    return NoteLine { text, start, newline == std::string_view::npos ? all.size() : newline + 1 };
}

// Where a note's frontmatter lies for the search: the lines after a first line that is a fence, up to the
// next fence line. The fences themselves are never searched; without a closing fence the rest of the note
// is frontmatter.
struct FrontmatterLines {
    bool present { false };
    std::size_t body_start { 0 };
    std::size_t close_start { std::string_view::npos };

    explicit FrontmatterLines(std::string_view all)
    {
        auto const first = line_at(all, 0);
        if (!vault::is_frontmatter_fence(first.text, false))
            return;
        present = true;
        body_start = first.next;
        for (auto at = first.next; at < all.size();) {
            auto const line = line_at(all, at);
            if (vault::is_frontmatter_fence(line.text, true)) {
                close_start = at;
                return;
            }
            at = line.next;
        }
    }

    bool is_fence(std::size_t line_start) const { return present && (line_start == 0 || line_start == close_start); }
    bool holds(std::size_t line_start) const { return present && line_start >= body_start && line_start < close_start; }
};

// Numbers lines met in order: counts the line feeds since the last one asked for.
class LineNumbers {
public:
    explicit LineNumbers(std::string_view all)
        : m_all(all)
    {
    }
    std::uint32_t at(std::size_t line_start)
    {
        m_number += static_cast<std::uint32_t>(std::count(m_all.begin() + static_cast<std::ptrdiff_t>(m_offset),
            m_all.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
        m_offset = line_start;
        return m_number;
    }

private:
    std::string_view m_all;
    std::size_t m_offset { 0 };
    std::uint32_t m_number { 0 };
};

void add_hit(FileMatch& match, vault::NoteFile const& file, std::string const& rel_path, std::uint32_t number, std::string_view line,
    bool in_frontmatter, LineMatch const& found)
{
    match.score += found.count;
    bool const title = in_frontmatter && is_title_line(line);
    match.flagged = match.flagged || title;
    if (match.hits.size() < hits_per_file)
        match.hits.push_back(SearchHit { text::lossy_utf8(file.path), rel_path, number + 1, snippet_of(line, found.position), title });
}

std::optional<FileMatch> search_file(Query const& query, vault::NoteFile const& file)
{
    // One buffer of each per thread, reused for every note the thread searches.
    thread_local std::string read;
    thread_local std::string lowered;
    if (!read_note_head(file.path, read))
        return std::nullopt;
    std::string_view all = read;
    if (all.starts_with("\xEF\xBB\xBF"))
        all.remove_prefix(3);
    auto const names = vault::note_names(file);
    FileMatch match;
    FrontmatterLines const frontmatter(all);
    LineNumbers numbers(all);
    auto search_line = [&](NoteLine const& line, std::optional<LineMatch> const& found) {
        if (found && !frontmatter.is_fence(line.start))
            add_hit(match, file, names.rel_path, numbers.at(line.start), line.text, frontmatter.holds(line.start), *found);
    };
    // Only the dotted capital I and the Kelvin sign fold onto ASCII letters: without them an ASCII query
    // matches exactly where the ASCII-lower-cased text holds it, and only those lines need a look.
    bool const may_fold = all.find("\xC4\xB0") != std::string_view::npos || all.find("\xE2\x84\xAA") != std::string_view::npos;
    if (query.ascii && !may_fold) {
        ascii_lower_into(all, lowered);
        std::string_view const low = lowered;
        for (std::size_t from = 0; from < low.size();) {
            auto const at = std::search(low.begin() + static_cast<std::ptrdiff_t>(from), low.end(), query.searcher);
            if (at == low.end())
                break;
            auto const hit = static_cast<std::size_t>(at - low.begin());
            auto const line = line_at(all, hit == 0 ? 0 : low.rfind('\n', hit - 1) + 1);
            auto const lowered_line = low.substr(line.start, line.text.size());
            if (auto const found = lowered_line.find(query.text); found != std::string_view::npos)
                search_line(line, LineMatch { chars_before(line.text, found), std::max<std::size_t>(1, count_occurrences(lowered_line, query.text)) });
            from = line.next;
        }
    } else {
        for (std::size_t at = 0; at < all.size();) {
            auto const line = line_at(all, at);
            search_line(line, match_line(query, line.text));
            at = line.next;
        }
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
