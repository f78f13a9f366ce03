#pragma once

#include "astro/module_resolution.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// A small evaluator for the literal subset of JavaScript that Astro configurations keep their facts in:
// string, number, boolean and null literals, ternaries, `!`, identifiers followed to their declarations
// and imports, property paths into object literals and spreads. What it cannot evaluate is nothing.
// Every evaluation is bounded: at most `max_eval_depth` nested evaluations (so constants that refer to
// each other end as nothing) and `module_read_cap` bytes of every file it follows.
namespace velk::astro {

inline constexpr int max_eval_depth = 8;

// What all nested evaluations of one caller share: the project root and its aliases.
struct EvalContext {
    std::filesystem::path root;
    std::vector<PathAlias> aliases;
};

// A module's comment-stripped script and the folder its imports are resolved from.
struct ModuleText {
    std::string_view text;
    std::filesystem::path folder;
};

// The value a theme's integration sets for a key: the value found in the integration's settings file,
// and the trimmed expression the integration passes for the key to `updateConfig`.
struct IntegrationSetting {
    nlohmann::json value;
    std::string expression;
};

// The JSON value of `expression` in `module`, or nothing. Source text yields strings, numbers, booleans
// and null; a JSON module may yield any value. Callers start at depth 0.
std::optional<nlohmann::json> config_eval(std::string_view expression, ModuleText const& module,
    EvalContext const& context, int depth);

// The value at `path` (property names) inside `expression`: walks into object literals (also one passed
// to a call, such as `defineConfig({...})`) and their spreads, the last spread first. A key missing from
// a literal without spreads is null.
std::optional<nlohmann::json> config_walk(std::string_view expression, std::vector<std::string> const& path,
    ModuleText const& module, EvalContext const& context, int depth);

// The trimmed expression an object entry gives `key` (the key itself for a shorthand entry), at any
// nesting level, first occurrence first. Quoted keys do not count.
std::optional<std::string_view> config_key_expr(std::string_view text, std::string_view key);

// The value a theme integration imported by the configuration sets for `key` through `updateConfig`,
// read from the YAML or JSON settings file the configuration passes to the integration.
std::optional<IntegrationSetting> integration_setting(std::string_view stripped_config, std::string_view key,
    EvalContext const& context);

// The condition, first branch and second branch of a top-level ternary, untrimmed; `?.` and `??` are not
// ternaries.
std::optional<std::tuple<std::string_view, std::string_view, std::string_view>> split_ternary(std::string_view text);

// For a name bound by a destructuring declaration (`const { site } = config;`), the expression it stands
// for ("config.site").
std::optional<std::string> local_binding_expr(std::string_view module, std::string_view name);

}
