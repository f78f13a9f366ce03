/*
 * Reads the YAML block at the top of a note and turns it into a JSON object. A note passes through
 * a bounded read, then split_frontmatter, which cuts the block out by its fence lines, then the
 * YAML conversion. Each failure on the way ends in an empty object, so callers cannot tell a note
 * without frontmatter from an unreadable one.
 */
#include "vault/frontmatter.hpp"

#include "files/read_text.hpp"
#include "text/utf8_text.hpp"
#include "vault/path_key.hpp"
#include "vault/yaml_to_json.hpp"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace velk::vault {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The bytes as text: valid UTF-8 (nearly every note) is moved, not rebuilt.
std::string as_text(std::string& bytes)
{
    // Valid input leaves `bytes` moved from, so this suits only the last use of the buffer.
    return text::is_valid_utf8(bytes) ? std::move(bytes) : text::lossy_utf8(bytes);
}

}

bool is_frontmatter_fence(std::string_view line, bool closing)
{
    auto const trimmed = text::trim_end_unicode_space(line);
    return trimmed == "---" || (closing && trimmed == "...");
}

std::optional<std::string> split_frontmatter(std::string_view text)
{
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    auto const first_end = text.find('\n');
    if (first_end == std::string_view::npos || !is_frontmatter_fence(text.substr(0, first_end), false))
        return std::nullopt;
    auto const block_start = first_end + 1;
    auto line_start = block_start;
    while (line_start < text.size()) {
        auto const line_end = text.find('\n', line_start);
        auto const line = text.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
        // For "---\ntitle: A\n---\n" the block starts at 4 and the closing line at 13, which gives
        // the 9 bytes "title: A\n". A closer right after the opener gives an empty string, not
        // nullopt.
        if (is_frontmatter_fence(line, true))
            return std::string(text.substr(block_start, line_start - block_start));
        if (line_end == std::string_view::npos)
            break;
        line_start = line_end + 1;
    }
    return std::nullopt;
}

nlohmann::json frontmatter_object(std::string_view block, AliasBudget* alias_budget)
{
    auto object = yaml_mapping_to_json(block, { .alias_budget = alias_budget });
    return object ? std::move(*object) : nlohmann::json::object();
}

nlohmann::json read_note_parts(std::string const& path, AliasBudget* alias_budget)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nlohmann::json::object();
    std::string bytes;
    bytes.reserve(frontmatter_head_bytes);
    bool ok = files::read_up_to(fd, bytes, frontmatter_head_bytes);
    // The buffer is viewed or copied here, not moved, because a second read may add to it. The cut
    // at 8192 bytes can split a character, and the head then goes through the lossy copy.
    auto block = ok ? split_frontmatter(text::is_valid_utf8(bytes) ? std::string_view(bytes) : text::lossy_utf8(bytes)) : std::nullopt;
    // Read on only when the head was full and opens a block it does not close: a short file has
    // been read whole already.
    if (ok && !block && bytes.size() == frontmatter_head_bytes) {
        std::string_view head = bytes;
        if (head.starts_with(byte_order_mark))
            head.remove_prefix(byte_order_mark.size());
        // A loose test that only decides whether to read on; "---x" passes it too, and
        // split_frontmatter gives the real answer.
        if (head.starts_with("---")) {
            ok = files::read_up_to(fd, bytes, frontmatter_max_bytes - frontmatter_head_bytes);
            if (ok)
                block = split_frontmatter(as_text(bytes));
        }
    }
    ::close(fd);
    if (!ok || !block)
        return nlohmann::json::object();
    return frontmatter_object(*block, alias_budget);
}

}
