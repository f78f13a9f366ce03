#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace velk::vault {

// A JSON value written as the YAML that follows "key: " on one line: null, true/false, numbers as
// JSON prints them, arrays as "[a, b]", objects as compact JSON (a YAML flow mapping). A string is
// written bare only when it reads back as the same string and cannot be mistaken for anything else
// (starts with a letter or "_", holds only letters, digits, spaces and !&'()+-./?_, does not end in
// white space, is no yes/no/null word); otherwise as a JSON string literal.
std::string yaml_inline_value(nlohmann::json const& value);

}
