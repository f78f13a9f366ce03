/*
 * Maps an import specifier to a file inside the project, using the aliases of `tsconfig.json`.
 * `read_tsconfig_aliases` cleans and parses the settings into a list that callers pass to
 * `resolve_import`. That function picks one base path, builds candidate file names from it and
 * returns the first that exists. Containment is tested twice: on the normalized text before the
 * disk is touched, and on canonical paths once a candidate is found, because a link can leave the
 * root without any ".." in its text.
 */
#include "astro/module_resolution.hpp"

#include "files/read_text.hpp"
#include "lib/json_depth.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <system_error>

namespace velk::astro {

namespace fs = std::filesystem;

std::string jsonc_to_json(std::string_view text)
{
    std::string out(text);
    // Where the last comma outside strings and comments stands, while only white space and comments have
    // followed it.
    std::optional<std::size_t> pending_comma;
    std::size_t i = 0;
    while (i < out.size()) {
        char const c = out[i];
        if (c == '"') {
            pending_comma.reset();
            // A backslash skips the character after it, so `\"` does not end the string. Skipping
            // whole strings also keeps the "//" of a URL from being read as a comment.
            for (++i; i < out.size() && out[i] != '"'; ++i)
                if (out[i] == '\\')
                    ++i;
            ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            auto const end = out.find("*/", i + 2);
            auto const stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else if (c == ',') {
            pending_comma = i++;
        } else if (c == '}' || c == ']') {
            if (pending_comma)
                out[*pending_comma] = ' ';
            pending_comma.reset();
            ++i;
        } else {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                pending_comma.reset();
            ++i;
        }
    }
    return out;
}

namespace {

void remove_leading(std::string& text, std::string_view prefix)
{
    while (text.starts_with(prefix))
        text.erase(0, prefix.size());
}

// Compares whole components, so "/a/bc" is not within "/a/b", though a path is within itself. ".."
// is not interpreted, so both paths must be normalized or canonical already.
bool within(fs::path const& path, fs::path const& root)
{
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty())
            continue;
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

// The alias targets' joins are made on text: a specifier such as "@//etc" must not become an absolute
// path that replaces the root.
fs::path join_text(fs::path const& root, std::string_view rest)
{
    return normalize_lexically(fs::path(root.string() + "/" + std::string(rest)));
}

// The order decides: relative paths, then aliases, then root-absolute paths, then `baseUrl`. An
// alias that starts with "/" therefore wins over the project root.
std::optional<fs::path> import_base(std::string_view specifier, fs::path const& from_folder, fs::path const& root,
    std::vector<PathAlias> const& aliases)
{
    if (specifier.starts_with("./") || specifier.starts_with("../"))
        return join_text(from_folder, specifier);
    PathAlias const* best = nullptr;
    for (auto const& entry : aliases) {
        bool const matches = entry.alias.ends_with('/') ? specifier.starts_with(entry.alias) : specifier == entry.alias;
        // The longest alias wins, so "@/lib/x" goes to "@/lib/" before "@/". On a tie the later
        // entry wins, which makes the order of the list matter.
        if (matches && (!best || entry.alias.size() >= best->alias.size()))
            best = &entry;
    }
    // The extra "/" may double one already in the target; normalization removes it.
    if (best)
        return join_text(root, best->target + "/" + std::string(specifier.substr(best->alias.size())));
    if (specifier.starts_with('/'))
        return join_text(root, specifier.substr(1));
    auto const base_url = std::ranges::find(aliases, std::string("*"), &PathAlias::alias);
    // A colon marks specifiers such as "node:fs" or "astro:content", which name no file under
    // `baseUrl`.
    if (base_url != aliases.end() && specifier.find(':') == std::string_view::npos)
        return join_text(root, base_url->target + "/" + std::string(specifier));
    return std::nullopt;
}

}

fs::path normalize_lexically(fs::path const& path)
{
    fs::path out = path.root_path();
    std::vector<fs::path> parts;
    for (auto const& part : path.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        // A ".." with nothing left to remove is dropped, so "/a/../../b" becomes "/b" and a
        // relative "../x" becomes "x".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    for (auto const& part : parts)
        out /= part;
    return out;
}

std::vector<PathAlias> read_tsconfig_aliases(fs::path const& root)
{
    std::vector<PathAlias> aliases;
    auto const text = files::read_file_capped((root / "tsconfig.json").string(), module_read_cap);
    if (!text)
        return aliases;
    auto const parsed = parse_json_within(jsonc_to_json(*text));
    if (!parsed || !parsed->is_object())
        return aliases;
    auto const options = parsed->find("compilerOptions");
    if (options == parsed->end() || !options->is_object())
        return aliases;
    if (auto const base_url = options->find("baseUrl"); base_url != options->end() && base_url->is_string()) {
        auto base = base_url->get<std::string>();
        remove_leading(base, "./");
        while (base.ends_with('/'))
            base.pop_back();
        // "./src/" is stored as "src/", while "." and "./" are stored as the empty target.
        aliases.push_back({ "*", base.empty() || base == "." ? "" : base + "/" });
    }
    if (auto const paths = options->find("paths"); paths != options->end() && paths->is_object()) {
        // nlohmann's objects keep their keys in ascending byte order.
        for (auto const& [key, value] : paths->items()) {
            // Only the first target of a key is used; later fallbacks in the array are ignored.
            if (!value.is_array() || value.empty() || !value.front().is_string())
                continue;
            auto pattern = value.front().get<std::string>();
            if (key.ends_with("/*") && pattern.ends_with("/*")) {
                pattern.resize(pattern.size() - 2);
                if (pattern.starts_with("./"))
                    pattern.erase(0, 2);
                aliases.push_back({ key.substr(0, key.size() - 2) + "/", pattern + "/" });
            } else if (key.find('*') == std::string::npos && pattern.find('*') == std::string::npos) {
                if (pattern.starts_with("./"))
                    pattern.erase(0, 2);
                aliases.push_back({ key, pattern });
            }
        }
    }
    // Stability keeps targets of equal length in the order they were added, with `baseUrl` first.
    std::ranges::stable_sort(aliases, std::ranges::greater {}, [](PathAlias const& entry) { return entry.target.size(); });
    return aliases;
}

std::optional<std::string> resolve_import(std::string_view specifier, fs::path const& from_folder, fs::path const& root,
    std::vector<PathAlias> const& aliases)
{
    auto const found_base = import_base(specifier, from_folder, root, aliases);
    if (!found_base)
        return std::nullopt;
    auto const base = normalize_lexically(*found_base);
    auto const normal_root = normalize_lexically(root);
    if (!within(base, normal_root))
        return std::nullopt;

    auto const base_text = base.string();
    // Order is priority. "./util.js" tries "util.js", then "util.ts", then "util.js.ts" and the
    // other appended extensions, and last "util.js/index.ts" and its siblings.
    std::vector<std::string> candidates { base_text };
    for (auto const& [from, to] : std::array<std::pair<std::string_view, std::string_view>, 3> {
             { { ".js", ".ts" }, { ".mjs", ".mts" }, { ".jsx", ".tsx" } } }) {
        if (base_text.ends_with(from))
            candidates.push_back(base_text.substr(0, base_text.size() - from.size()) + std::string(to));
    }
    for (auto const extension : { "ts", "mts", "js", "mjs", "tsx", "jsx", "astro", "cts", "cjs" })
        candidates.push_back(base_text + "." + extension);
    for (auto const extension : { "ts", "js", "mjs", "astro" })
        candidates.push_back((base / (std::string("index.") + extension)).string());

    std::error_code error;
    // The root may itself be reached through a link, so it is made canonical too; otherwise files
    // inside it could fail the comparison below.
    auto const canonical_root = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    for (auto const& candidate : candidates) {
        if (!fs::is_regular_file(candidate, error))
            continue;
        // A link may lead anywhere: follow it only when it stays inside the project.
        auto const canonical = fs::canonical(candidate, error);
        if (error || !within(canonical, canonical_root))
            continue;
        // Returns the candidate as built, not the link's destination.
        return text::lossy_utf8(candidate);
    }
    return std::nullopt;
}

}
