/*
 * Measures how deeply JSON nests, both in a built value and in text not yet parsed. Text is read
 * twice: a streaming pass counts open arrays and objects and builds nothing, then a second parse
 * makes the value once the first has succeeded.
 */
#include "lib/json_depth.hpp"

#include "lib/json_text.hpp"

#include <fmt/format.h>

namespace velk {

namespace {

// A streaming pass that stops at the first array or object opened past the limit. The parser keeps its
// own stack in memory rather than on the call stack, so the pass itself is safe at any depth.
class DepthCheck : public nlohmann::json::json_sax_t {
public:
    explicit DepthCheck(std::size_t limit)
        : m_limit(limit)
    {
    }

    bool too_deep() const { return m_too_deep; }
    std::string const& error() const { return m_error; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, string_t const&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    // Keeps the parser's words, because returning false only tells the caller that the pass
    // failed.
    bool parse_error(std::size_t, std::string const&, nlohmann::json::exception const& error) override
    {
        m_error = json_error_text(error);
        return false;
    }

private:
    // With a limit of 2, the third bracket of `[[[` makes the depth 3 and ends the pass.
    bool open()
    {
        if (++m_depth <= m_limit)
            return true;
        m_too_deep = true;
        return false;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    std::size_t m_limit;
    std::size_t m_depth { 0 };
    bool m_too_deep { false };
    std::string m_error;
};

}

std::size_t json_depth(nlohmann::json const& value, std::size_t limit)
{
    if (!value.is_structured())
        return 0;
    std::size_t deepest = 0;
    // At limit 0 the items are not visited, which bounds the recursion: `[[[[1]]]]` with limit 2
    // gives 3, not 4.
    if (limit > 0) {
        for (auto const& item : value) {
            deepest = std::max(deepest, json_depth(item, limit - 1));
            // An item can report at most `limit`, so no later one could raise the result.
            if (deepest >= limit)
                break;
        }
    }
    return deepest + 1;
}

std::string too_deep_text(std::size_t limit)
{
    return fmt::format("nested more than {} levels deep", limit);
}

std::expected<nlohmann::json, std::string> parse_json_within(std::string_view text, std::size_t limit)
{
    DepthCheck check(limit);
    if (!nlohmann::json::sax_parse(text, &check)) {
        // The handler also returns false at the limit, without a parser error, so this case is
        // told apart first.
        if (check.too_deep())
            return std::unexpected(too_deep_text(limit));
        return std::unexpected(check.error());
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}
