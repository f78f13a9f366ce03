#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velk::vault {

// True when `line` (its "\r\n" ignored) starts a top-level entry for `key`: the key at the first
// column, exact case, then ":" followed by nothing, a space or a tab.
bool is_key_line(std::string_view line, std::string_view key);

// `text` with the top-level `key` of its frontmatter set to `value` by editing lines in place:
// the key's line and its continuation lines (indented lines, "- " list items, and blank lines that
// more indented lines follow) become one "key: value" line, later duplicates of the key go, a
// missing key is added just above the closing line, and a note without a block gets one at its top.
// Every other byte, a leading byte-order mark and the note's line ends ("\r\n" when it holds any)
// stay. Fails with "unterminated frontmatter block" when the block never closes.
std::expected<std::string, std::string> set_frontmatter_value(std::string_view text, std::string_view key,
    nlohmann::json const& value);

// Sets one top-level frontmatter key of the note `path` inside `vault` and writes the note through
// the atomic writer (untouched when nothing changes). Fails with the scope messages, "path escapes
// vault", "not a markdown file", "empty key", "invalid key" (a key holding a line break), the system's text for an unreadable or non-UTF-8
// note, "unterminated frontmatter block", or the write-error sentence; nothing is written on failure.
std::expected<void, std::string> update_frontmatter_value(std::filesystem::path const& vault,
    std::filesystem::path const& path, std::string const& key, nlohmann::json const& value);

}
