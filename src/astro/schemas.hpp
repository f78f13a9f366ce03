#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// The JSON Schemas Astro's type generation writes per content collection into `.astro/collections`.
namespace velk::astro {

// The largest schema file handed to the interface.
inline constexpr std::uintmax_t schema_size_cap = 2'097'152;

struct AstroCollectionSchema {
    // The file name without ".schema.json".
    std::string name;
    // The whole schema text, unparsed.
    std::string json;
    // The content configuration was modified strictly later than the schema file.
    bool stale { false };
};

void to_json(nlohmann::json&, AstroCollectionSchema const&);

// Every schema of the project, sorted by lower-cased name; an empty list before the first sync. Fails
// only with the open-project gate's message.
std::expected<std::vector<AstroCollectionSchema>, std::string> read_astro_schemas(std::filesystem::path const& project_root);

}
