#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads a theme's own update script (scripts/update.mjs) as plain text, never running it: its string
// constants, its list of user paths and whether it names the VERSION file.
namespace velk::theme_update {

// The string value of `const NAME = "..."` (any of the three quote characters, taken as written up to the
// same quote), or nothing.
std::optional<std::string> script_const(std::string_view script, std::string_view name);

// The string literals of the list after `const USER_PATHS`, in order; literals left open at a line end add
// nothing; comments are skipped.
std::vector<std::string> script_user_paths(std::string_view script);

// True when the script holds 'VERSION' or "VERSION".
bool script_mentions_version_file(std::string_view script);

// The position after the string literal whose opening quote is at `position` (a "${...}" inside a template
// literal is skipped as a whole); the position of a line feed that ends a plain literal; else the text's end.
std::size_t skip_string_literal(std::string_view text, std::size_t position);

// The position after the "*/" that closes the comment whose "/*" is at `position`, else the text's end.
std::size_t skip_block_comment(std::string_view text, std::size_t position);

}
