#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

// The one version order of theme updates. It is deliberately not SemVer: only the first three numbers of a
// version count, a suffix after "-" or "+" never does, and a part that is not a plain number reads as 0.
namespace velk::theme_update {

// Trims, drops leading lower-case "v"s, splits at ".", "-" and "+", and compares the first three parts as
// unsigned numbers (a missing, empty or non-numeric part is 0). "1.2.3-beta.4" equals "1.2.3"; "V2.0.0" is
// below "1.0.0".
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// A GitHub tag as a version: trimmed, every leading lower-case "v" removed; nothing for no tag or an empty rest.
std::optional<std::string> clean_version(std::optional<std::string> const& tag);

}
