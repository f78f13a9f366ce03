#include "vault/yaml_to_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

namespace velk::vault {

namespace {

using nlohmann::json;

// Thrown by the builder to stop the parser as soon as a limit is passed.
struct LimitPassed { };

bool is_digits(std::string_view text, auto accept)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!accept(c))
            return false;
    return true;
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<json> core_integer(std::string_view text)
{
    std::string_view digits = text;
    int base = 10;
    bool negative = false;
    if (text.starts_with("0o") && is_digits(text.substr(2), [](char c) { return c >= '0' && c <= '7'; })) {
        digits = text.substr(2);
        base = 8;
    } else if (text.starts_with("0x") && is_digits(text.substr(2), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        digits = text.substr(2);
        base = 16;
    } else {
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        if (!is_digits(digits, is_decimal_digit))
            return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error == std::errc() && end == digits.data() + digits.size()) {
        if (!negative)
            return magnitude <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? json(std::int64_t(magnitude)) : json(magnitude);
        if (magnitude <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1)
            return json(std::int64_t(0 - magnitude));
    }
    // Too large for 64 bits: keep the value as a float, as JSON readers do.
    double value = 0;
    if (base == 10 && std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc())
        return json(negative ? -value : value);
    return std::nullopt;
}

std::optional<json> core_float(std::string_view text)
{
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // Infinity and NaN have no JSON form; JSON writers print them as null.
    if (body == ".inf" || body == ".Inf" || body == ".INF")
        return json(nullptr);
    if (text == ".nan" || text == ".NaN" || text == ".NAN")
        return json(nullptr);
    // [0-9]+(\.[0-9]*)? or \.[0-9]+, then an optional exponent.
    std::size_t i = 0;
    auto digits_from = [&](std::size_t at) {
        while (at < body.size() && is_decimal_digit(body[at]))
            ++at;
        return at;
    };
    auto after_whole = digits_from(0);
    bool const has_whole = after_whole > 0;
    i = after_whole;
    if (i < body.size() && body[i] == '.') {
        auto after_fraction = digits_from(i + 1);
        if (!has_whole && after_fraction == i + 1)
            return std::nullopt;
        i = after_fraction;
    } else if (!has_whole) {
        return std::nullopt;
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        auto at = i + 1;
        if (at < body.size() && (body[at] == '-' || body[at] == '+'))
            ++at;
        auto after_exponent = digits_from(at);
        if (after_exponent == at)
            return std::nullopt;
        i = after_exponent;
    }
    if (i != body.size())
        return std::nullopt;
    double value = 0;
    // from_chars ignores the locale, unlike strtod under a GTK process's setlocale.
    auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return json(nullptr);
    if (result.ec != std::errc())
        return std::nullopt;
    return json(negative ? -value : value);
}

// A plain scalar resolved by the YAML 1.2 core schema; nulls arrive through OnNull.
json resolve_plain(std::string const& text)
{
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    if (text == "~" || text == "null" || text == "Null" || text == "NULL")
        return nullptr;
    if (auto number = core_integer(text))
        return *number;
    if (auto number = core_float(text))
        return *number;
    return text;
}

json resolve_tagged(std::string const& tag, std::string const& text)
{
    if (tag == "?")
        return resolve_plain(text);
    constexpr std::string_view core = "tag:yaml.org,2002:";
    if (tag.starts_with(core)) {
        auto const name = std::string_view(tag).substr(core.size());
        if (name == "int" || name == "float" || name == "bool" || name == "null") {
            auto value = resolve_plain(text);
            if (!value.is_string())
                return value;
        }
    }
    // Quoted and block scalars ("!"), !!str and tags of other schemas stay text.
    return text;
}

class JsonBuilder final : public YAML::EventHandler {
public:
    explicit JsonBuilder(YamlLimits limits)
        : m_limits(limits)
    {
    }

    std::optional<json> take()
    {
        if (!m_done)
            return std::nullopt;
        return std::move(m_root);
    }

    void OnDocumentStart(YAML::Mark const&) override { }
    void OnDocumentEnd() override { m_done = true; }

    void OnNull(YAML::Mark const&, YAML::anchor_t anchor) override
    {
        count(1, 0);
        finish(json(nullptr), anchor, { 1, 0 }, "null");
    }

    void OnAlias(YAML::Mark const&, YAML::anchor_t anchor) override
    {
        auto found = m_anchors.find(anchor);
        // An alias inside its own anchor would make a cycle; refuse the document.
        if (found == m_anchors.end())
            throw LimitPassed {};
        auto const& cost = found->second.cost;
        count(cost.nodes, cost.text_bytes);
        if (m_limits.alias_budget && !m_limits.alias_budget->take(cost.nodes + cost.text_bytes))
            throw LimitPassed {};
        finish(found->second.value, 0, found->second.cost, found->second.raw_text);
    }

    void OnScalar(YAML::Mark const&, std::string const& tag, YAML::anchor_t anchor, std::string const& value) override
    {
        count(1, value.size());
        finish(resolve_tagged(tag, value), anchor, { 1, value.size() }, value);
    }

    void OnSequenceStart(YAML::Mark const&, std::string const&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        open(json::array(), anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(YAML::Mark const&, std::string const&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        open(json::object(), anchor);
    }
    void OnMapEnd() override { close(); }

private:
    // What a node costs to build, and so what every alias of it costs again.
    struct Cost {
        std::size_t nodes;
        std::size_t text_bytes;
    };
    struct Frame {
        json value;
        YAML::anchor_t anchor;
        Cost at_start;
        std::optional<std::string> key;
    };
    struct Anchored {
        json value;
        Cost cost;
        std::optional<std::string> raw_text;
    };

    void count(std::size_t nodes, std::size_t text_bytes)
    {
        m_nodes += nodes;
        m_text_bytes += text_bytes;
        if (m_nodes > m_limits.max_nodes || m_text_bytes > m_limits.max_text_bytes)
            throw LimitPassed {};
    }

    void open(json container, YAML::anchor_t anchor)
    {
        count(1, 0);
        // Throwing here stops yaml-cpp's own recursion at our depth, far below its stack limit.
        if (m_stack.size() >= m_limits.max_depth)
            throw LimitPassed {};
        m_stack.push_back(Frame { std::move(container), anchor, { m_nodes - 1, m_text_bytes }, std::nullopt });
    }

    void close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        Cost const cost { m_nodes - frame.at_start.nodes, m_text_bytes - frame.at_start.text_bytes };
        finish(std::move(frame.value), frame.anchor, cost, std::nullopt);
    }

    // Places a finished node in its parent: a key waits for its value, a value fills the key.
    // `raw_text` is a scalar's text as written, which a key that is not a string keeps.
    void finish(json value, YAML::anchor_t anchor, Cost cost, std::optional<std::string> const& raw_text)
    {
        if (anchor != 0)
            m_anchors.insert_or_assign(anchor, Anchored { value, cost, raw_text });
        if (m_stack.empty()) {
            m_root = std::move(value);
            return;
        }
        auto& parent = m_stack.back();
        if (parent.value.is_array()) {
            parent.value.push_back(std::move(value));
        } else if (!parent.key) {
            // Keys that are not text keep the text they were written with; collections their JSON.
            parent.key = value.is_string() ? value.get<std::string>() : raw_text ? *raw_text : value.dump();
        } else {
            parent.value[*parent.key] = std::move(value);
            parent.key.reset();
        }
    }

    YamlLimits m_limits;
    std::vector<Frame> m_stack;
    std::map<YAML::anchor_t, Anchored> m_anchors;
    std::size_t m_nodes { 0 };
    std::size_t m_text_bytes { 0 };
    json m_root;
    bool m_done { false };
};

}

bool AliasBudget::take(std::size_t units)
{
    auto left = m_left.load();
    do {
        if (left < units)
            return false;
    } while (!m_left.compare_exchange_weak(left, left - units));
    return true;
}

std::optional<nlohmann::json> yaml_to_json(std::string_view text, YamlLimits limits)
{
    // The text is UTF-8. yaml-cpp guesses UTF-16 or UTF-32 from NUL bytes at the start unless a UTF-8
    // byte-order mark leads, and would then build strings that are not UTF-8 from valid text.
    constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
    std::istringstream stream { text.starts_with(utf8_mark) ? std::string(text) : std::string(utf8_mark).append(text) };
    auto const scaled = std::max(limits.floor, text.size() * limits.per_input_byte);
    limits.max_nodes = std::min(limits.max_nodes, scaled);
    limits.max_text_bytes = std::min(limits.max_text_bytes, scaled);
    JsonBuilder builder(limits);
    try {
        YAML::Parser parser(stream);
        if (!parser.HandleNextDocument(builder))
            return std::nullopt;
    } catch (LimitPassed const&) {
        return std::nullopt;
    } catch (YAML::Exception const&) {
        return std::nullopt;
    }
    return builder.take();
}

std::optional<nlohmann::json> yaml_mapping_to_json(std::string_view text, YamlLimits limits)
{
    auto document = yaml_to_json(text, limits);
    if (!document || !document->is_object())
        return std::nullopt;
    return document;
}

}
