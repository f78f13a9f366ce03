/*
 * Turns text printed by git into status values and JSON, without running git itself.
 * parse_porcelain_status cuts the output into records, tells their kind by the first characters,
 * and hands the letters to status_word and the path to is_outside_change. Short or malformed input
 * gives empty fields or zeros, not an error.
 */
#include "site/git_status_parse.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velk::site {

namespace {

// Files that belong to the site's pages wherever they lie: a publish never leaves them out.
constexpr std::array<std::string_view, 21> media_extensions { "png", "jpg", "jpeg", "gif", "webp", "svg", "avif",
    "ico", "bmp", "tif", "tiff", "heic", "mp4", "webm", "mov", "m4v", "mp3", "wav", "ogg", "m4a", "pdf" };

// The first `count - 1` space-separated fields and then the rest as the last one, spaces and all.
std::vector<std::string_view> split_fields(std::string_view text, std::size_t count)
{
    // "a b c d" with a count of 3 gives "a", "b" and "c d"; a text with fewer spaces gives fewer
    // fields. The views point into the caller's text.
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        auto space = text.find(' ');
        if (space == std::string_view::npos)
            break;
        fields.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    fields.push_back(text);
    return fields;
}

// The field at `index` (the path is the last), or empty when the record is short.
std::string_view field(std::vector<std::string_view> const& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string_view {};
}

// Needs the exact count: in a record cut short, the last piece would be a mode or a hash and pass
// for a path.
std::string_view path_field(std::vector<std::string_view> const& fields, std::size_t count)
{
    return fields.size() == count ? fields.back() : std::string_view {};
}

// "+2 -1" sets ahead to 2 and behind to 1: the sign picks the side and is cut before the number is
// read.
void read_ahead_behind(std::string_view rest, GitStatus& status)
{
    std::size_t start = 0;
    while (start < rest.size()) {
        while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t'))
            ++start;
        auto end = rest.find_first_of(" \t", start);
        auto piece = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (piece.starts_with('+'))
            status.ahead = count_or_zero(piece.substr(1));
        else if (piece.starts_with('-'))
            status.behind = count_or_zero(piece.substr(1));
        if (end == std::string_view::npos)
            break;
        start = end;
    }
}

bool is_media_file(std::string_view path)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    auto name = path.substr(path.rfind('/') + 1);
    auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".png" is no media file, "a/Photo.JPG"
    // is one.
    if (dot == std::string_view::npos || dot == 0)
        return false;
    auto extension = text::ascii_lower(name.substr(dot + 1));
    return std::ranges::find(media_extensions, extension) != media_extensions.end();
}

// Compares whole path components, so "a/.obsidian/app.json" matches and "a/.obsidian2/app.json"
// does not.
bool in_obsidian_folder(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == ".obsidian")
            return true;
        start = end + 1;
    }
    return false;
}

}

// Empty pieces are left out: "a", NUL, NUL, "b" gives two entries.
std::vector<std::string> split_nul(std::string_view text)
{
    std::vector<std::string> pieces;
    while (!text.empty()) {
        auto end = std::min(text.find('\0'), text.size());
        if (end > 0)
            pieces.emplace_back(text.substr(0, end));
        // The last piece may lack its NUL, and remove_prefix must not go past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return pieces;
}

// The whole text has to be one number: "12" gives 12, while "12x", "+3", an empty text and a value
// too large for 64 bits give 0.
std::int64_t count_or_zero(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc {} && end == text.data() + text.size() ? value : 0;
}

// "3", a tab and "1" gives 3 ahead and 1 behind, so the caller's git command must name its own
// side first. A missing number reads as 0.
AheadBehind left_right_counts(std::string_view text)
{
    std::istringstream pieces { std::string(text) };
    std::string ahead, behind;
    pieces >> ahead >> behind;
    return { count_or_zero(ahead), count_or_zero(behind) };
}

void to_json(nlohmann::json& json, GitChange const& change)
{
    json = nlohmann::json::object();
    json["path"] = change.path;
    json["status"] = change.status;
    if (change.orig_path)
        json["origPath"] = *change.orig_path;
    json["outside"] = change.outside;
}

void to_json(nlohmann::json& json, GitStatus const& status)
{
    json = nlohmann::json::object();
    json["branch"] = status.branch;
    json["ahead"] = status.ahead;
    json["behind"] = status.behind;
    // Each element goes through the GitChange overload above, which the JSON library finds by
    // argument type.
    json["changes"] = status.changes;
}

// The first letter is the index, the second the work tree, and the first one with a word of its
// own wins: "AD" is "added", "MD" is "deleted", "M." falls through to "modified".
std::string status_word(std::string_view xy)
{
    std::array<char, 2> letters { xy.size() > 0 ? xy[0] : '.', xy.size() > 1 ? xy[1] : '.' };
    for (char letter : letters) {
        if (letter == 'A')
            return "added";
        if (letter == 'R' || letter == 'C')
            return "renamed";
        if (letter == 'D')
            return "deleted";
    }
    return "modified";
}

// The order of the tests decides. With the prefixes "notes/" and "site/public/",
// "notes/.obsidian/app.json" is outside although it lies in the notes, "notes/a.md" is inside,
// "site/app.ts" is outside, and "img/a.png" is not, being media.
bool is_outside_change(InsidePrefixes const& prefixes, std::string_view path)
{
    if (!prefixes)
        return false;
    if (in_obsidian_folder(path))
        return true;
    for (auto const& prefix : *prefixes) {
        std::string_view folder = prefix;
        while (folder.ends_with('/'))
            folder.remove_suffix(1);
        // An empty prefix is the repository's top and takes in every path. The folder's bare name
        // counts as inside too, while "notes2/a.md" matches neither form.
        if (prefix.empty() || path.starts_with(prefix) || path == folder)
            return false;
    }
    // A folder entry has no extension to judge by.
    if (path.ends_with('/'))
        return true;
    return !is_media_file(path);
}

GitStatus parse_porcelain_status(std::string_view text, InsidePrefixes const& prefixes)
{
    GitStatus status;
    // Empty records are kept here, unlike in split_nul, so a rename and its old path stay next to
    // each other.
    std::vector<std::string_view> records;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = std::min(text.find('\0', start), text.size());
        records.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto record = records[i];
        auto change_of = [&](std::string_view xy, std::string_view path) {
            GitChange change;
            change.path = path;
            change.status = status_word(xy.empty() ? ".." : xy);
            change.outside = is_outside_change(prefixes, path);
            return change;
        };
        if (record.starts_with("# branch.head ")) {
            status.branch = record.substr(14);
        } else if (record.starts_with("# branch.ab ")) {
            // git leaves this header out when the branch has no upstream, and the counts then keep
            // their initial values.
            read_ahead_behind(record.substr(12), status);
        } else if (record.starts_with("1 ")) {
            // The path comes last of the eight fields, so the spaces in it survive the split.
            auto fields = split_fields(record.substr(2), 8);
            status.changes.push_back(change_of(field(fields, 0), path_field(fields, 8)));
        } else if (record.starts_with("2 ")) {
            // One field more than a plain change: the similarity score stands before the path.
            auto fields = split_fields(record.substr(2), 9);
            auto change = change_of(field(fields, 0), path_field(fields, 9));
            // The old path travels as the next record of its own.
            if (i + 1 < records.size()) {
                // Moving `i` on keeps the loop from reading the old path as a record; a file named
                // "? x" would otherwise show up as untracked.
                auto old_path = records[++i];
                if (!old_path.empty()) {
                    change.orig_path = std::string(old_path);
                    // A move across the border counts as outside, whichever side lies there.
                    change.outside = change.outside || is_outside_change(prefixes, old_path);
                }
            }
            status.changes.push_back(std::move(change));
        } else if (record.starts_with("u ")) {
            auto fields = split_fields(record.substr(2), 10);
            // The conflict letters are not used, so an unmerged file reads as "modified".
            auto change = change_of("..", path_field(fields, 10));
            status.changes.push_back(std::move(change));
        } else if (record.starts_with("? ")) {
            auto change = change_of("..", record.substr(2));
            change.status = "untracked";
            status.changes.push_back(std::move(change));
        }
    }
    return status;
}

}
