#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Rewriting the value of one marked setting of the site configuration in place: only the value token
// changes; the name, spacing, what follows the value, the comment with its marker, the line ending and
// every other line stay byte for byte. The file is written through the atomic writer.
namespace velk::astro {

// Sets the marked setting `key` to `value` (the text of a bool or number literal, or a string's content),
// which must be of the `value_kind` the file holds; a string keeps the file's quote character. Patches of
// one file run one after another, so two quick patches of two settings never lose either.
std::expected<void, std::string> patch_site_config(std::filesystem::path const& path, std::string_view key,
    std::string_view value, std::string_view value_kind);

// The value line with its value token replaced by `literal`, or nothing when the line holds no readable
// value.
std::optional<std::string> format_config_value(std::string_view line, std::string_view literal);

// The lines joined with LF, the one at `index` replaced; the text's final LF is kept.
std::string splice_lines(std::string_view text, std::vector<std::string_view> const& lines, std::size_t index,
    std::string_view line);

}
