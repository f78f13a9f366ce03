#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace velk::text {

// A file's text as the editor holds it: without a leading byte-order mark, and with "\n" for every line
// break ("\r\n" and a lone "\r" included).
std::string editor_text(std::string_view file_text);

// The bytes to write for the editor's `text` in a file of that form: each line break "\r\n" when `crlf`, and
// a leading byte-order mark when `bom` (a mark the text itself starts with is not doubled).
std::string file_text(std::string_view text, bool crlf, bool bom);

// One change to an editor's text, in the editor's units: UTF-16 code units from the start, each line break
// one unit. Replaces [from, to) with `insert`.
struct TextChange {
    std::size_t from {};
    std::size_t to {};
    std::string insert;
};

// `text` (UTF-8) with `change` made. Fails when the text is not UTF-8, or when the change lies beyond the
// text, runs backwards or cuts a character in two.
std::expected<std::string, std::string> apply_text_change(std::string_view text, TextChange const& change);

}
