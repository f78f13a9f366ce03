/*
 * Holds the table of built-in themes, builds a site's Theme from one of its rows, and writes
 * themes as JSON. theme_from_builtin combines three inputs: the row, the version found in the
 * site's files, and the owner's path patterns, which with_site_always completes. Those patterns
 * later decide what an update leaves alone, so dropping one exposes the owner's files.
 */
#include "theme_update/theme.hpp"

#include "theme_update/release_endpoints.hpp"
#include "theme_update/site_files.hpp"

#include <nlohmann/json.hpp>

namespace velk::theme_update {

namespace {

// Kept by every update whatever the theme declares.
constexpr std::string_view site_always[] = { "src/themes/custom", "README.md", ".github", ".vscode", ".env*" };

}

void to_json(nlohmann::json& json, Source const& source)
{
    json = nlohmann::json::object();
    if (auto const* host = std::get_if<HostSource>(&source)) {
        json["kind"] = "host";
        json["host"] = host->host;
        json["product"] = host->product;
    } else {
        json["kind"] = "github";
        // With two alternatives, not a host means GitHub. A third kind of source would make this
        // std::get throw.
        json["repo"] = std::get<GitHubSource>(source).repo;
    }
}

void to_json(nlohmann::json& json, Theme const& theme)
{
    json = nlohmann::json::object();
    json["id"] = theme.id;
    json["name"] = theme.name;
    // Goes through the Source overload above, which the JSON library finds because the variant's
    // template arguments live in this namespace.
    json["source"] = theme.source;
    json["version"] = theme.version;
    json["foundBy"] = theme.found_by;
}

std::vector<BuiltinTheme> builtin_themes()
{
    // Read once, so both host rows of one table name the same host.
    auto const host = builtin_release_host();
    return {
        { "brevin", "Brevin",
            { "src/content", "public/assets", "public/favicon.png", "public/favicon-dark.png", "public/favicon-light.png",
                ".env", ".env.local", ".env.production" },
            HostSource { host, "brevin" } },
        { "vintor", "Vintor",
            { "src/content", "public/assets", "public/favicon.ico", "public/vintor-icon.svg",
                "public/vintor-icon-light.svg", "public/apple-touch-icon.png", ".env", ".env.local", ".env.production" },
            HostSource { host, "vintor" } },
        { "tessaline", "Tessaline",
            { "src/content", "public/profile.jpg", "public/profile.png", "public/profile.webp", "public/favicon.png",
                "public/favicon-dark.png", "public/favicon-light.png", "public/open-graph.png", ".env", ".env.local",
                ".env.production" },
            GitHubSource { "ardenvale/tessaline" } },
    };
}

std::vector<std::string> with_site_always(std::vector<std::string> paths)
{
    // Tested before the fixed paths are added; afterwards the list could not be empty and
    // "src/content" would be lost.
    if (paths.empty())
        paths.emplace_back("src/content");
    paths.insert(paths.end(), std::begin(site_always), std::end(site_always));
    return paths;
}

Theme theme_from_builtin(BuiltinTheme const& row, std::filesystem::path const& root, nlohmann::json const& package,
    std::string found_by, std::vector<std::string> user)
{
    // The given patterns replace the row's rather than adding to them: {"src/blog"} ends as six
    // patterns, that one and the five fixed ones, while none given for Brevin ends as its own
    // eight plus five.
    if (user.empty())
        user.assign(row.user.begin(), row.user.end());
    return Theme {
        .id = std::string(row.id),
        .name = std::string(row.name),
        .version = theme_version(root, package, row.id == "tessaline" ? VersionFile::First : VersionFile::Fallback),
        .found_by = std::move(found_by),
        .user = with_site_always(std::move(user)),
        .source = row.source,
    };
}

}
