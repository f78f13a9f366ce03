/*
 * Gathers the facts about an Astro project by scanning text and following constants, without
 * running anything. detect_project passes the folder through the project gate, finds the root and
 * fills one ProjectInfo from the package manager lookup, the Astro configuration and the site
 * configuration. Settings are first sought as plain literals by literal_setting; where that finds
 * another form or nothing, some are evaluated through config_eval or looked up in a theme
 * integration. A source that cannot be read leaves the ProjectInfo defaults standing, so a partial
 * result is normal and not an error.
 */
#include "astro/detect_project.hpp"

#include "astro/config_eval.hpp"
#include "astro/scanners.hpp"
#include "files/read_text.hpp"
#include "lib/json_depth.hpp"
#include "lib/json_text.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <system_error>

namespace velk::astro {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// 256 KiB, the cap given to the reader for package.json.
constexpr std::size_t package_json_cap = 262'144;
constexpr std::array<std::string_view, 4> package_managers { "pnpm", "npm", "yarn", "bun" };
// The order decides ties: with several lockfiles the managers are tried from the top, and the
// topmost one present is the answer when none of them runs.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> lockfile_candidates { {
    { "pnpm-lock.yaml", "pnpm" },
    { "yarn.lock", "yarn" },
    { "bun.lockb", "bun" },
    { "bun.lock", "bun" },
    { "package-lock.json", "npm" },
} };

// Tests the byte before a match. Word bytes are refused so that "base" is not found inside
// "database", and the dot so that a property access such as `config.base` is not taken for a key.
bool is_key_boundary(char c)
{
    return !(is_word_byte(c) || c == '.');
}

// Folds "no value" and "a value of another type" into one case, so callers never call get on a
// non-string.
std::optional<std::string> string_result(std::optional<json> const& value)
{
    if (value && value->is_string())
        return value->get<std::string>();
    return std::nullopt;
}

// Text without a lower-case http or https scheme gives an empty string, which
// read_astro_config_facts takes as a sign to look further.
std::string site_address(std::string_view text)
{
    auto site = trim(text);
    if (!site.starts_with("https://") && !site.starts_with("http://"))
        return {};
    while (site.ends_with('/'))
        site.remove_suffix(1);
    return std::string(site);
}

// Three cases by how the key is written: a literal is used directly, another form is evaluated,
// and an absent key is looked up in the theme integration. Whatever is found must then be one of
// the three known words.
std::string trailing_slash_setting(std::string_view stripped, ModuleText const& module, EvalContext const& context)
{
    std::optional<std::string> taken;
    auto const literal = literal_setting(stripped, "trailingSlash");
    if (auto const* found = std::get_if<std::string>(&literal)) {
        taken = *found;
    } else if (std::holds_alternative<LiteralPresent>(literal)) {
        if (auto const expression = config_key_expr(stripped, "trailingSlash"))
            taken = string_result(config_eval(*expression, module, context, 0));
        // The key is there but its value could not be worked out, so this must not fall through to
        // "ignore", which stands for a key that is not set.
        if (!taken)
            return "unknown";
    } else {
        auto const setting = integration_setting(stripped, "trailingSlash", context);
        if (setting && setting->value.is_string()) {
            taken = setting->value.get<std::string>();
        } else if (setting) {
            // The settings file holds a value that is not a string, and the integration turns it
            // into one with a ternary. For `flag ? 'always' : 'never'` a truthy value picks
            // 'always' and a falsy one 'never'.
            if (auto const ternary = split_ternary(setting->expression))
                taken = unquote_js_string(json_truthy(setting->value) ? std::get<1>(*ternary) : std::get<2>(*ternary));
        }
        if (!taken)
            return "ignore";
    }
    auto const value = trim(*taken);
    if (value == "always" || value == "never" || value == "ignore")
        return std::string(value);
    return "unknown";
}

// Looks for `format` only inside the braces that follow a `build` key, so a `format` elsewhere in
// the configuration has no effect. A block without a recognised value does not end the search; the
// next `build` is tried.
std::string build_format_setting(std::string_view stripped)
{
    for (std::size_t at = stripped.find("build"); at != std::string_view::npos; at = stripped.find("build", at + 5)) {
        if (at > 0 && !is_key_boundary(stripped[at - 1]))
            continue;
        // 5 is the length of "build"; a closing quote after it is stepped over, so `"build": {`
        // matches as well.
        auto i = at + 5;
        if (i < stripped.size() && (stripped[i] == '\'' || stripped[i] == '"'))
            ++i;
        i = skip_ascii_space(stripped, i);
        if (i >= stripped.size() || stripped[i] != ':')
            continue;
        i = skip_ascii_space(stripped, i + 1);
        if (i >= stripped.size() || stripped[i] != '{')
            continue;
        // Counts braces from the opening one, so nested objects do not end the block early. In `{
        // a: {}, format: 'file' }` the count goes 1, 2, 1, 0 and the last brace closes it. If
        // nothing closes it, the block runs to the end of the text.
        std::size_t count = 0;
        auto end = stripped.size();
        for (auto j = i; j < stripped.size(); ++j) {
            if (stripped[j] == '{')
                ++count;
            else if (stripped[j] == '}' && --count == 0) {
                end = j;
                break;
            }
        }
        auto const block = stripped.substr(i + 1, end - i - 1);
        auto const setting = literal_setting(block, "format");
        if (auto const* format = std::get_if<std::string>(&setting)) {
            auto const value = trim(*format);
            if (value == "directory" || value == "file" || value == "preserve")
                return std::string(value);
        }
    }
    return "directory";
}

}

// Keys are written even when their text is empty, so a reader of the JSON finds the same shape for
// every project.
void to_json(json& out, ProjectInfo const& info)
{
    out = json::object();
    out["root"] = info.root;
    out["hasAstro"] = info.has_astro;
    out["packageManager"] = info.package_manager;
    out["packageManagerSource"] = info.package_manager_source;
    out["trailingSlash"] = info.trailing_slash;
    out["base"] = info.base;
    out["site"] = info.site;
    out["buildFormat"] = info.build_format;
    out["siteTitle"] = info.site_title;
    out["titlePrefix"] = info.title_prefix;
    out["titleSuffix"] = info.title_suffix;
    out["titleTemplate"] = info.title_template;
}

// Scans the occurrences of `key` and returns the first plain literal, even when other forms
// precede it: in `base: env.BASE` followed by `base: '/docs'` the result is "/docs". The text is
// stripped of comments here, so raw and already stripped input both work. Nesting is ignored; a
// key counts at any level.
LiteralSetting literal_setting(std::string_view raw_text, std::string_view key)
{
    auto const stripped = strip_comments(raw_text);
    std::string_view const text = stripped;
    bool present = false;
    for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size())) {
        if (at > 0 && !is_key_boundary(text[at - 1]))
            continue;
        auto i = at + key.size();
        if (i < text.size() && (text[i] == '\'' || text[i] == '"'))
            ++i;
        i = skip_ascii_space(text, i);
        // Requiring the colon also rejects longer names: "site" found in `siteTitle:` is followed
        // by "T" and is passed over.
        if (i >= text.size() || text[i] != ':')
            continue;
        i = skip_ascii_space(text, i + 1);
        if (i >= text.size())
            return LiteralPresent {};
        char const quote = text[i];
        if (quote != '\'' && quote != '"' && quote != '`') {
            present = true;
            continue;
        }
        auto j = i + 1;
        // A backslash takes the next byte with it, so an escaped quote does not end the literal.
        // The jump of two may land past the end, hence the >= test below. Escapes stay in the
        // returned text as written.
        while (j < text.size() && text[j] != quote)
            j += text[j] == '\\' ? 2 : 1;
        if (j >= text.size())
            return LiteralPresent {};
        auto const value = text.substr(i + 1, j - i - 1);
        // A placeholder needs evaluation, so the value is noted as present but not returned as
        // text.
        if (value.find("${") != std::string_view::npos) {
            present = true;
            continue;
        }
        return std::string(value);
    }
    if (present)
        return LiteralPresent {};
    return std::monostate {};
}

// Preference follows the order of `keys`, not their position in the text, and an empty literal
// lets the next key have its turn.
std::string first_literal_setting(std::string_view text, std::vector<std::string_view> const& keys)
{
    for (auto const key : keys) {
        auto const setting = literal_setting(text, key);
        if (auto const* found = std::get_if<std::string>(&setting); found && !found->empty())
            return *found;
    }
    return {};
}

// "docs", "/docs" and "/docs/" all become "/docs", while "/" becomes empty, so the result can be
// put before a path without doubling slashes.
std::string normalize_base_path(std::string_view text)
{
    auto base = trim(text);
    while (base.starts_with('/'))
        base.remove_prefix(1);
    while (base.ends_with('/'))
        base.remove_suffix(1);
    if (base.empty())
        return {};
    return "/" + std::string(base);
}

// A known name in package.json beats any lockfile. The second part of the pair names the source
// and is empty when pnpm is merely the default.
std::pair<std::string, std::string> detect_package_manager(fs::path const& root, PackageManagerProbe const& probe)
{
    if (auto text = files::read_file_capped((root / "package.json").string(), package_json_cap)) {
        std::string_view body = *text;
        // A leading UTF-8 byte order mark is removed, since it is not part of the JSON text.
        while (body.starts_with("\xEF\xBB\xBF"))
            body.remove_prefix(3);
        auto const manifest = parse_json_within(body);
        if (manifest && manifest->is_object()) {
            auto const field = manifest->find("packageManager");
            if (field != manifest->end() && field->is_string()) {
                auto const& value = field->get_ref<std::string const&>();
                // The field has the form name@version, so "yarn@x" gives "yarn"; without an "@"
                // find returns npos and the whole value is taken. An unknown name falls through to
                // the lockfiles.
                auto const name = trim(std::string_view(value).substr(0, value.find('@')));
                for (auto const known : package_managers)
                    if (name == known)
                        return { std::string(known), "package.json" };
            }
        }
    }
    std::vector<std::pair<std::string_view, std::string_view>> present;
    for (auto const& candidate : lockfile_candidates) {
        std::error_code error;
        if (fs::exists(root / candidate.first, error))
            present.push_back(candidate);
    }
    if (present.empty())
        return { "pnpm", "" };
    // A single lockfile needs no probe. With several, the first whose manager runs wins; an empty
    // `probe` is allowed and leaves the list order to decide.
    if (present.size() > 1) {
        for (auto const& [lockfile, manager] : present)
            if (probe && probe(manager))
                return { std::string(manager), std::string(lockfile) };
    }
    return { std::string(present.front().second), std::string(present.front().first) };
}

void read_astro_config_facts(std::string_view config_text, fs::path const& root, ProjectInfo& info)
{
    auto const stripped = strip_comments(config_text);
    EvalContext const context { root, read_tsconfig_aliases(root) };
    // `module` holds a view of `stripped`, so that string must stay alive and unchanged while
    // anything is evaluated. Imports resolve from `root`.
    ModuleText const module { stripped, root };
    auto const evaluated = [&](std::string_view key) -> std::optional<std::string> {
        if (auto const expression = config_key_expr(stripped, key))
            return string_result(config_eval(*expression, module, context, 0));
        return std::nullopt;
    };

    info.trailing_slash = trailing_slash_setting(stripped, module, context);

    // An absent key leaves info.base as it was; one that is present but cannot be evaluated to a
    // string makes it empty.
    auto const base = literal_setting(stripped, "base");
    if (auto const* found = std::get_if<std::string>(&base))
        info.base = normalize_base_path(*found);
    else if (std::holds_alternative<LiteralPresent>(base))
        info.base = normalize_base_path(evaluated("base").value_or(""));

    auto const site = literal_setting(stripped, "site");
    if (auto const* found = std::get_if<std::string>(&site))
        info.site = site_address(*found);
    // Also reached when the literal was not an http(s) address. The integration is asked only if
    // evaluation gives nothing at all: a null or a number is a value, so it ends the search and
    // the site stays empty.
    if (info.site.empty()) {
        std::optional<json> value;
        if (auto const expression = config_key_expr(stripped, "site"))
            value = config_eval(*expression, module, context, 0);
        if (!value) {
            if (auto const setting = integration_setting(stripped, "site", context))
                value = setting->value;
        }
        if (auto const text = string_result(value))
            info.site = site_address(*text);
    }

    info.build_format = build_format_setting(stripped);
}

std::expected<std::optional<ProjectInfo>, std::string> detect_project(fs::path const& vault, PackageManagerProbe const& probe)
{
    auto const folder = vault::resolve_in_project(vault);
    if (!folder)
        return std::unexpected(folder.error());
    // Finding no Astro root is a successful answer holding nothing, distinct from the gate's error
    // above.
    auto const root = vault::find_astro_root(*folder);
    if (!root)
        return std::optional<ProjectInfo>();

    ProjectInfo info;
    info.root = text::lossy_utf8(root->string());
    std::tie(info.package_manager, info.package_manager_source) = detect_package_manager(*root, probe);

    // Without a readable configuration the facts keep their defaults, so trailingSlash stays
    // "unknown" and not "ignore".
    if (auto const config = first_existing_file(*root, astro_config_candidates)) {
        if (auto const text = files::read_file_capped(*config, module_read_cap))
            read_astro_config_facts(*text, *root, info);
    }

    if (auto const site_config = first_existing_file(*root, site_config_candidates)) {
        if (auto const text = files::read_file_capped(*site_config, module_read_cap)) {
            // The more specific name comes first, because `title` and `name` may also occur as
            // keys of unrelated nested objects.
            info.site_title = first_literal_setting(*text, { "siteTitle", "title", "name" });
            info.title_prefix = first_literal_setting(*text, { "titlePrefix" });
            info.title_suffix = first_literal_setting(*text, { "titleSuffix" });
            info.title_template = first_literal_setting(*text, { "titleTemplate" });
        }
    }
    return info;
}

}
