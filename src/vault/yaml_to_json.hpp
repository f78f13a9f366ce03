#pragma once

#include <atomic>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace velk::vault {

// What a whole scan may spend on aliases over all the documents it reads, shared by its threads: each
// document is capped on its own, but a vault of many copies of one capped document would still add up.
class AliasBudget {
public:
    explicit AliasBudget(std::size_t units)
        : m_left(units)
    {
    }
    // Takes `units` and answers true, or takes nothing and answers false when fewer are left.
    bool take(std::size_t units);

private:
    std::atomic<std::size_t> m_left;
};

// Bounds on what one YAML document may cost to read. Aliases are counted at every use, so a
// document that refers to one anchor many times pays for every copy, in nodes and in the bytes of
// the texts (scalars and keys) it repeats. Beyond the fixed ceilings, a document may expand to at most
// `per_input_byte` nodes and text bytes for each byte of its own text (or the floor, for a short one):
// a small document cannot become a huge value.
struct YamlLimits {
    std::size_t max_depth { 64 };
    std::size_t max_nodes { 100'000 };
    std::size_t max_text_bytes { 16 * 1024 * 1024 };
    std::size_t per_input_byte { 8 };
    std::size_t floor { 64 * 1024 };
    // Charged with the nodes and text bytes of every alias; none when not set.
    AliasBudget* alias_budget { nullptr };
};

// Reads the first YAML document of `text` under the YAML 1.2 core schema into JSON: only
// true/false booleans, ~/null/empty as null, decimal, 0o and 0x integers and floats as numbers,
// everything else (dates, yes/no) as text. Nothing when the text does not parse, when the document
// is not a mapping, or when it passes a limit: a hostile document reads as nothing, never as part.
std::optional<nlohmann::json> yaml_mapping_to_json(std::string_view text, YamlLimits limits = {});

// The same reading for a document of any kind (a scalar, a list); nothing when `text` holds no
// document, does not parse or passes a limit.
std::optional<nlohmann::json> yaml_to_json(std::string_view text, YamlLimits limits = {});

}
