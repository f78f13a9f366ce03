#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Carrying a site's marked settings into a theme release's text: single values marked "[CONFIG:KEY]" and
// blocks of lines between "[NAME_START]" and "[NAME_END]" comment lines. Everything works on source text
// with byte offsets; lines are cut at LF, a CR staying part of its line.
namespace velk::theme_update {

struct Span {
    std::size_t start { 0 };
    std::size_t end { 0 };
    bool operator==(Span const&) const = default;
};

struct NotCarried {
    // A marker key, or "[NAME]" for a block.
    std::string key;
    // "gone", "kind" or "overlap".
    std::string reason;
    bool operator==(NotCarried const&) const = default;
};

struct Carry {
    // Marker keys whose site value was put into the release's text, in the order of their place there.
    std::vector<std::string> carried;
    std::vector<NotCarried> not_carried;
    // Names of blocks whose site lines were put into the release's text, in the order of their place.
    std::vector<std::string> blocks;
    bool operator==(Carry const&) const = default;
};

// {"key", "reason"}.
void to_json(nlohmann::json& json, NotCarried const& note);
// {"carried", "notCarried", "blocks"}.
void to_json(nlohmann::json& json, Carry const& carry);

// Appends `more`'s three lists to `into`'s.
void append_carry(Carry& into, Carry const& more);

// True when the text holds "[CONFIG:" and, anywhere, "_START]".
bool has_marked_blocks(std::string_view text);

// The release's text with the site's own marked values and blocks put back in. A mark the site left as the
// base had it is not carried; one the release lost, holding another kind of value, or sharing lines with a
// mark already carried is reported and left as the release has it.
std::pair<std::string, Carry> carry_marked(std::string_view site, std::optional<std::string_view> base,
    std::string_view release);

// Where each marked key's value lies; a later marker of the same key wins.
std::map<std::string, Span> marked_spans(std::string_view text);

// Where each block's lines lie, its two marker lines excluded; a later block of the same name wins.
std::map<std::string, Span> block_spans(std::string_view text);

// The NAME of a comment line holding "[NAME" followed by `suffix` ("_START]" or "_END]").
std::optional<std::string> block_marker_name(std::string_view line, std::string_view suffix);

// The offset in `line` of the value of `name: value`, when the line has that form.
std::optional<std::size_t> property_value_start(std::string_view line);

// "string", "array", "object", "bool", "number" or "other".
std::string value_kind(std::string_view text);

// Equal once each line is trimmed and blank lines are dropped.
bool same_value(std::string_view a, std::string_view b);

}
