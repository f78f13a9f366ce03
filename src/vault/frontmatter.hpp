#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velk::vault {

class AliasBudget;

// How much of a note the frontmatter reader looks at: one head read, and only when that head opens
// a block it does not close, the rest up to the larger cap.
inline constexpr std::size_t frontmatter_head_bytes = 8192;
inline constexpr std::size_t frontmatter_max_bytes = 1'048'576;

// Whether `line` (its line end included or not) opens a block, "---", or with `closing` also closes
// one, "---" or "...", once trailing Unicode white space is trimmed.
bool is_frontmatter_fence(std::string_view line, bool closing);

// The YAML text between a first line "---" and the next line "---" or "...", lines compared with
// trailing Unicode white space trimmed and one leading U+FEFF ignored. The lines keep their line
// ends. A closer on the last line without a line feed counts; a text without any line feed has no
// block. Nothing when there is no opening or no closing line.
std::optional<std::string> split_frontmatter(std::string_view text);

// The note's frontmatter as a JSON object: empty when the file is missing or unreadable, has no
// closed block within 1 MiB, or its block is not a YAML mapping or passes the YAML limits.
// Aliases are charged to `alias_budget` when one is given (a whole-vault scan's).
nlohmann::json read_note_parts(std::string const& path, AliasBudget* alias_budget = nullptr);

// The frontmatter object of a block's text (as split_frontmatter returns it); empty on any failure.
nlohmann::json frontmatter_object(std::string_view block, AliasBudget* alias_budget = nullptr);

}
