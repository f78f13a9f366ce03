#pragma once

#include "content/bulk_rewrite.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

// Frontmatter tags as one vocabulary across the site. Two tags are the same tag when their texts are
// equal after full Unicode lower-casing; tags in a note's body are never read or written.
namespace velk::content {

struct TagCount {
    // The written form used most often (ties: the smallest in byte order).
    std::string tag;
    // Uses across all notes; a tag listed twice in a note counts twice.
    std::uint32_t count { 0 };
};

// Keys "tag", "count".
void to_json(nlohmann::json&, TagCount const&);

// The tags of one note's frontmatter object: the "tags" list (texts, and numbers as their JSON text), a
// comma-separated text, or one number; each cleaned of white space and leading "#", empty ones dropped.
std::vector<std::string> frontmatter_tags(nlohmann::json const& frontmatter);

// Every tag of the vault's notes with its count, most used first, ties by the lower-cased tag.
std::expected<std::vector<TagCount>, std::string> list_tags(std::filesystem::path const& vault);

// One item of a tags line as written, in comparable form: trimmed, one pair of surrounding quotes
// removed, trimmed, leading "#" removed, trimmed. No escapes are read.
std::string normalize_tag(std::string_view item);

// Renames the tag `from` to `to` in the tags line or block of every note's frontmatter, touching no other
// byte; an empty `to` removes the tag, and a tag whose new name the note already has is folded into it.
// Fails with "empty tag" for an empty `from` (after cleaning), at the project gate, or with the text of
// the first failed write.
std::expected<BulkRewrite, std::string> rename_tag(std::filesystem::path const& vault, std::string_view from, std::string_view to);

}
