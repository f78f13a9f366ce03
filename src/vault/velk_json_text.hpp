#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// How the text of a site settings file is understood, and the sentences that say why it is not.
namespace velk::vault {

// What a settings file's text holds: nothing (blank), an object, or a sentence saying why it is unusable.
struct VelkJsonText {
    std::optional<nlohmann::json> object;
    std::optional<std::string> problem;
    bool blank() const { return !object && !problem; }
};

// Understands a file's text. One leading U+FEFF is skipped and white space trimmed; nothing left is blank.
// A line starting with "<<<<<<<" or ">>>>>>>" (git's conflict markers) is a problem before any parsing,
// as are invalid JSON (the reader's description names line and column), nesting deeper than 512 levels,
// and a value that is not an object. `label` names the file in every sentence.
VelkJsonText parse_velk_json_text(std::string_view label, std::string_view text);

// Why a file that exists could not be read: the bytes could not be read (`error`), or they were read but
// are not UTF-8 text.
struct VelkJsonUnreadable {
    std::error_code error;
    bool not_utf8 { false };
};

// The sentence for a file that exists but cannot be read: the reason is "it is not UTF-8 text" when it is
// not, "another program has it open" for a busy file (EBUSY, ETXTBSY), else the system error text.
std::string velk_json_read_problem(std::string_view label, VelkJsonUnreadable why);

// The `schemaVersion` member when it is a non-negative whole number; 1 when it is missing or anything
// else (a negative number, 2.0, the text "2").
std::uint64_t velk_json_schema_version_of(nlohmann::json const& object);

}
