/*
 * Merges dependency entries that the site has and the release lacks into the release's
 * package.json text. Parsed JSON decides what to carry, but the edit is made on the raw text by
 * byte position, so the formatting around it survives. Each section goes through selection, a
 * fresh parse of the working text, and then either replacement of the section's object or
 * insertion of a new member before the last brace. The second section therefore builds on the
 * result of the first. A section that cannot be rewritten is skipped, and its names are not
 * reported as carried.
 */
#include "theme_update/carry_dependencies.hpp"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace velk::theme_update {

namespace {

constexpr std::array<std::string_view, 4> known_sections { "dependencies", "devDependencies", "peerDependencies",
    "optionalDependencies" };
// The other two known sections only block a carry: a name the release lists there counts as known,
// but the site's own entries there are not copied.
constexpr std::array<std::string_view, 2> carried_sections { "dependencies", "devDependencies" };

std::optional<nlohmann::json> parse_object(std::string_view text)
{
    // With exceptions switched off, malformed text comes back as a discarded value, so it takes
    // the same path as JSON that is not an object.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// Section names are dropped on purpose of the lookup: a package the release moved from
// "devDependencies" to "dependencies" still counts as known. A missing or non-object section adds
// nothing.
std::set<std::string> known_names(nlohmann::json const& package)
{
    std::set<std::string> names;
    for (auto const section : known_sections) {
        auto const found = package.find(section);
        if (found != package.end() && found->is_object())
            for (auto const& [name, value] : found->items())
                names.insert(name);
    }
    return names;
}

std::string json_string(std::string const& text)
{
    // The replace handler turns invalid UTF-8 into the replacement character; the default handler
    // would throw.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool is_json_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The position just past the string whose opening quote is at `at`.
std::size_t skip_json_string(std::string_view text, std::size_t at)
{
    for (auto i = at + 1; i < text.size(); ++i) {
        // A backslash takes the next byte with it, so an escaped quote does not end the string.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    // An unclosed string runs to the end of the text, which also ends the callers' scans.
    return text.size();
}

// Where the value of the top-level member `name` starts, or nothing.
std::optional<std::size_t> top_level_value(std::string_view text, std::string_view name)
{
    // Depth 1 means directly inside the outermost object, so a nested member of the same name is
    // passed over.
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        char const c = text[i];
        if (c == '"') {
            auto const end = skip_json_string(text, i);
            // The length test keeps `end - i - 2` from wrapping when a lone quote is the last
            // byte. Names are compared as written, without decoding escapes.
            if (depth == 1 && end - i >= 2 && text.substr(i + 1, end - i - 2) == name) {
                auto after = end;
                while (after < text.size() && is_json_space(text[after]))
                    ++after;
                // The colon tells a name from a value: in {"x": "dependencies"} the matching
                // string is followed by a brace, so the scan goes on.
                if (after < text.size() && text[after] == ':') {
                    ++after;
                    while (after < text.size() && is_json_space(text[after]))
                        ++after;
                    return after;
                }
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        ++i;
    }
    return std::nullopt;
}

// The position just past the "}" that closes the object whose "{" is at `at`.
std::optional<std::size_t> object_end(std::string_view text, std::size_t at)
{
    int depth = 0;
    for (auto i = at; i < text.size();) {
        char const c = text[i];
        if (c == '"') {
            i = skip_json_string(text, i);
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            // The brace at `at` raises the depth to 1, so zero is first reached at its own
            // partner. Braces inside strings were skipped above.
            if (--depth == 0)
                return i + 1;
        }
        ++i;
    }
    return std::nullopt;
}

// Takes the leading whitespace of the first indented line that begins with a quote, so a first
// member indented by four spaces gives four spaces. A text written on one line has no such line
// and gets two spaces.
std::string indent_unit(std::string_view text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto const line = text.substr(start, end - start);
        auto const content = line.find_first_not_of(" \t\r\f\v");
        if (content != std::string_view::npos && content > 0 && line[content] == '"')
            return std::string(line.substr(0, content));
        start = end + 1;
    }
    return "  ";
}

// Entries stand two units deep and the closing brace one, which fits a member of the top-level
// object. The map's order sorts the whole rewritten section by name, including entries the release
// already had.
std::string object_text(std::map<std::string, std::string> const& entries, std::string const& indent)
{
    if (entries.empty())
        return "{}";
    std::string text = "{\n";
    std::size_t left = entries.size();
    for (auto const& [name, version] : entries) {
        text += indent + indent + json_string(name) + ": " + json_string(version);
        if (--left > 0)
            text += ',';
        text += '\n';
    }
    return text + indent + "}";
}

// The result still begins at the caller's first byte, so its length doubles as a position in the
// caller's text.
std::string_view trim_end_json_space(std::string_view text)
{
    while (!text.empty() && is_json_space(text.back()))
        text.remove_suffix(1);
    return text;
}

}

std::pair<std::string, std::vector<std::string>> carry_dependencies(std::string_view site_text,
    std::optional<std::string_view> base_text, std::string_view release_text)
{
    std::string working(release_text);
    std::vector<std::string> carried;
    auto const site = parse_object(site_text);
    auto const release = parse_object(release_text);
    if (!site || !release)
        return { working, carried };
    auto const release_names = known_names(*release);
    // Stays empty when the base is absent or unparsable; then only the release's names can hold an
    // entry back.
    std::optional<std::set<std::string>> base_names;
    if (base_text)
        if (auto const base = parse_object(*base_text))
            base_names = known_names(*base);

    for (auto const section : carried_sections) {
        auto const own = site->find(section);
        if (own == site->end() || !own->is_object())
            continue;
        std::map<std::string, std::string> missing;
        for (auto const& [name, value] : own->items()) {
            if (value.is_string() && !release_names.contains(name) && !(base_names && base_names->contains(name)))
                missing.emplace(name, value.get<std::string>());
        }
        if (missing.empty())
            continue;

        // Parsed again for each section because the previous round may have changed the text.
        auto const current = parse_object(working);
        if (!current)
            break;
        std::map<std::string, std::string> entries;
        auto const existing = current->find(section);
        if (existing != current->end() && existing->is_object()) {
            bool all_strings = true;
            for (auto const& [name, value] : existing->items()) {
                if (!value.is_string())
                    all_strings = false;
                else
                    entries.emplace(name, value.get<std::string>());
            }
            // `entries` holds only strings, so rebuilding this section would lose the other
            // values; it is left alone.
            if (!all_strings)
                continue;
        }
        entries.insert(missing.begin(), missing.end());
        auto const indent = indent_unit(working);
        auto const object = object_text(entries, indent);

        if (auto const value = top_level_value(working, section)) {
            // A member that is not an object cannot take entries; a second member of the name would be
            // read differently by different tools.
            if (*value >= working.size() || working[*value] != '{')
                continue;
            auto const end = object_end(working, *value);
            if (!end)
                continue;
            working = working.substr(0, *value) + object + working.substr(*end);
        } else {
            auto const trimmed = trim_end_json_space(working);
            if (!trimmed.ends_with('}'))
                continue;
            auto const head = trim_end_json_space(trimmed.substr(0, trimmed.size() - 1));
            // The tail starts at the closing brace and keeps what follows it, such as a final line
            // feed. Both `head` and `tail` point into `working`, so the new text must be complete
            // before it is assigned.
            auto const tail = std::string_view(working).substr(trimmed.size() - 1);
            // An empty object takes its first member without a comma before it.
            auto const separator = head.ends_with('{') ? "\n" : ",\n";
            working = std::string(head) + separator + indent + json_string(std::string(section)) + ": " + object + "\n"
                + std::string(tail);
        }
        // Reached only after the section was written, so skipped sections report no names.
        for (auto const& [name, version] : missing)
            carried.push_back(name);
    }
    return { working, carried };
}

}
