/*
 * Turns the bytes of a settings file into an object or into a sentence for the user. The parser
 * strips the byte-order mark and outer white space, then tests for blank text, conflict markers,
 * invalid JSON and a non-object in that order, so the first match decides the sentence. The other
 * functions word read failures and extract the schema version, which the callers compare with
 * their own.
 */
#include "files/error_text.hpp"
#include "vault/velk_json_text.hpp"

#include "lib/json_text.hpp"
#include "vault/velk_json.hpp"
#include "vault/write_errors.hpp"

#include <fmt/format.h>

namespace velk::vault {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
std::string_view trim_space(std::string_view text)
{
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Looks at line starts only, so a marker in the middle of a line, such as inside a string value,
// does not count. A "=======" line alone is not taken as a conflict.
bool has_conflict_markers(std::string_view text)
{
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.starts_with("<<<<<<<") || line.starts_with(">>>>>>>"))
            return true;
        // The last line has no line feed; it has been checked by now, and there is nothing after
        // it to move on to.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return false;
}

// The site folder can hold anything a cloned repository brings, and later steps (serialising the answer)
// recurse over the value, so the depth is checked before parsing. Brackets inside strings do not count.
std::string invalid_json(std::string_view label, std::string_view reason)
{
    return fmt::format("{} is not valid JSON ({}). Velk is using defaults and has left the file alone.", label, reason);
}

}

VelkJsonText parse_velk_json_text(std::string_view label, std::string_view text)
{
    // Done before trimming, because trim_space does not know the mark's bytes and would stop at
    // them.
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    text = trim_space(text);
    if (text.empty())
        return {};
    // Markers would also fail as JSON, so testing them first gives the user the real cause instead
    // of a syntax error.
    if (has_conflict_markers(text))
        return { std::nullopt, fmt::format("{} has unresolved git merge conflict markers in it. Velk is using defaults "
                                           "and will not write to the file until the conflict is resolved.", label) };
    auto parsed = parse_json_within(text);
    if (!parsed)
        return { std::nullopt, invalid_json(label, parsed.error()) };
    auto value = std::move(*parsed);
    if (!value.is_object())
        return { std::nullopt, fmt::format("{} is valid JSON but not an object, so Velk cannot read it. Velk is using "
                                           "defaults and has left the file alone.", label) };
    return { std::move(value), std::nullopt };
}

std::string velk_json_read_problem(std::string_view label, VelkJsonUnreadable why)
{
    // A file held by another program reads on Linux as busy, where other systems report a sharing violation.
    bool busy = why.error == std::errc::device_or_resource_busy || why.error == std::errc::text_file_busy;
    // `not_utf8` comes first because the read itself succeeded in that case and `error` holds no
    // failure.
    auto reason = why.not_utf8 ? std::string("it is not UTF-8 text")
        : busy                 ? std::string("another program has it open")
                               : files::system_error_text(why.error);
    return fmt::format("{} could not be read ({}). Velk is using defaults and will not write to the file.", label, reason);
}

std::uint64_t velk_json_schema_version_of(nlohmann::json const& object)
{
    auto member = object.find("schemaVersion");
    if (member == object.end())
        return velk_json_schema_version;
    // Parsed non-negative integers are stored as unsigned; the signed case below covers values
    // built in code from signed integers. A float such as 2.0 matches neither and counts as
    // version 1.
    if (member->is_number_unsigned())
        return member->get<std::uint64_t>();
    if (member->is_number_integer() && member->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(member->get<std::int64_t>());
    return velk_json_schema_version;
}

}
