/*
 * Works out which theme a site uses by trying sources of evidence in a fixed order and stopping at
 * the first that answers: the user's choice, the package.json manifest, the constants in the
 * update script, then the package name. The helpers turn manifest text into a GitHub or
 * release-host source, a readable name and the list of the user's own paths. Evidence that is
 * missing or malformed becomes an empty optional, so detection moves on to the next source; only
 * the project check in the command wrapper yields an error.
 */
#include "theme_update/detect.hpp"

#include "text/utf8_text.hpp"
#include "text/web_url.hpp"
#include "theme_update/release_endpoints.hpp"
#include "theme_update/site_files.hpp"
#include "theme_update/update_script.hpp"
#include "theme_update/url_parts.hpp"
#include "vault/scope.hpp"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velk::theme_update {

namespace {

// One query name or value decoded as a form: "+" is a space, then percent escapes; bytes that are not UTF-8
// come out replaced.
std::string form_decode(std::string text)
{
    // Plus signs must go before the percent escapes are decoded: "a%2Bb+c" becomes "a%2Bb c" and
    // then "a+b c". In the other order the escaped plus would turn into a space too.
    for (auto& c : text) {
        if (c == '+')
            c = ' ';
    }
    int length = 0;
    char* decoded = curl_easy_unescape(nullptr, text.c_str(), static_cast<int>(text.size()), &length);
    if (!decoded)
        return text::lossy_utf8(text);
    // The length is passed along because "%00" decodes to a NUL byte, which would otherwise end
    // the string early.
    std::string bytes(decoded, static_cast<std::size_t>(length));
    curl_free(decoded);
    return text::lossy_utf8(bytes);
}

// The first "product" parameter of a query, decoded.
std::optional<std::string> product_parameter(std::string_view query)
{
    // Each pass cuts one pair off the front. "a=1&&product=x%20y" gives "a=1", then an empty pair
    // that is skipped, then the match, whose value decodes to "x y". Names are decoded before the
    // comparison, and a bare "product" with no equals sign gives an empty value, not nothing.
    while (!query.empty()) {
        auto const amp = query.find('&');
        auto const pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view {} : query.substr(amp + 1);
        if (pair.empty())
            continue;
        auto const equals = pair.find('=');
        auto const name = pair.substr(0, equals);
        auto const value = equals == std::string_view::npos ? std::string_view {} : pair.substr(equals + 1);
        if (form_decode(std::string(name)) == "product")
            return form_decode(std::string(value));
    }
    return std::nullopt;
}

std::optional<Source> manifest_source(std::string_view text)
{
    if (text.starts_with("github:")) {
        auto repo = text.substr(7);
        // Outer slashes are dropped first, so "github:/acme/fancy/" still yields "acme/fancy".
        // What is left must hold exactly one slash with text on both sides: "acme" and
        // "acme/fancy/extra" are both refused.
        while (repo.starts_with('/'))
            repo.remove_prefix(1);
        while (repo.ends_with('/'))
            repo.remove_suffix(1);
        auto const slash = repo.find('/');
        if (slash == std::string_view::npos || slash == 0 || slash + 1 == repo.size()
            || repo.find('/', slash + 1) != std::string_view::npos)
            return std::nullopt;
        return GitHubSource { std::string(repo) };
    }
    if (!text.starts_with("https://"))
        return std::nullopt;
    // The normalised form (host lower-cased, international names in ASCII) is what requests will use.
    auto const normal = text::web_url(text);
    if (!normal)
        return std::nullopt;
    // The normalised address is parsed by curl instead of being cut up by hand, so the host and
    // the query are taken apart by the same URL rules. A missing query is read as an empty one,
    // which has no product and is refused below.
    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, normal->c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    auto host = url_part(url.get(), CURLUPART_HOST);
    auto product = product_parameter(url_part(url.get(), CURLUPART_QUERY).value_or(""));
    if (!host || host->empty() || !product)
        return std::nullopt;
    return HostSource { std::move(*host), std::move(*product) };
}

// "acme/fancy_theme-pro" reads as "Fancy theme pro".
std::string display_name(std::string const& package_name)
{
    if (package_name.empty())
        return "Theme";
    auto const slash = package_name.rfind('/');
    auto name = slash == std::string::npos ? package_name : package_name.substr(slash + 1);
    for (auto& c : name) {
        if (c == '-' || c == '_')
            c = ' ';
    }
    name = std::string(text::trim_unicode_space(name));
    // A name made only of separators, such as "acme/--", is empty after trimming. It has no first
    // letter to raise, so it must leave before the decoding step.
    if (name.empty())
        return name;
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(name.data());
    std::int32_t end = 0;
    UChar32 first = 0;
    // Reads one whole code point, not one byte, and moves the end index past it, so a name that
    // starts with a two-byte letter keeps its remaining text from byte 2 on. A malformed start
    // reads as the replacement character.
    U8_NEXT_OR_FFFD(bytes, end, static_cast<std::int32_t>(name.size()), first);
    char upper[U8_MAX_LENGTH];
    std::int32_t upper_length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(upper), upper_length, U8_MAX_LENGTH, u_toupper(first), error);
    if (error)
        return name;
    return std::string(upper, static_cast<std::size_t>(upper_length)) + name.substr(static_cast<std::size_t>(end));
}

// A missing or non-array "user" entry gets the default paths, while an empty array is respected as
// the user's own answer. Items that are not strings are skipped. In both cases the list passes
// through with_site_always.
std::vector<std::string> manifest_user_paths(nlohmann::json const& manifest)
{
    auto const user = manifest.find("user");
    if (user == manifest.end() || !user->is_array())
        return with_site_always({ "src/content", ".env*" });
    std::vector<std::string> paths;
    for (auto const& item : *user) {
        if (item.is_string())
            paths.push_back(item.get<std::string>());
    }
    return with_site_always(std::move(paths));
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return text::ascii_lower(a) == text::ascii_lower(b);
}

}

// The source is the one required part: without a usable one the whole manifest is ignored. An
// empty package name is allowed and gives the id "theme" and the name "Theme".
std::optional<Theme> manifest_theme(nlohmann::json const& package, std::string const& package_name,
    std::string const& version)
{
    if (!package.is_object())
        return std::nullopt;
    auto const manifest = package.find("astroTheme");
    if (manifest == package.end() || !manifest->is_object())
        return std::nullopt;
    auto const source_text = manifest->find("source");
    if (source_text == manifest->end() || !source_text->is_string())
        return std::nullopt;
    auto source = manifest_source(text::trim_unicode_space(source_text->get_ref<std::string const&>()));
    if (!source)
        return std::nullopt;
    return Theme {
        .id = package_name.empty() ? "theme" : package_name,
        .name = display_name(package_name),
        .version = version,
        .found_by = "manifest",
        .user = manifest_user_paths(*manifest),
        .source = std::move(*source),
    };
}

std::optional<Theme> detect(std::filesystem::path const& root, std::optional<std::string> const& choice)
{
    // An absent choice does not compare equal to "off", so automatic detection goes on.
    if (choice == "off")
        return std::nullopt;
    auto const package = read_site_package(root);
    std::string package_name;
    if (package.is_object()) {
        if (auto const name = package.find("name"); name != package.end() && name->is_string())
            package_name = text::trim_unicode_space(name->get_ref<std::string const&>());
    }
    auto const script = read_update_script(root);
    // A host written with anything beyond a host and port (a path, user info, "@") could send the request
    // somewhere else than the host it seems to name, so such a constant counts as absent.
    auto const releases_host = script_const(script, "RELEASES_HOST").and_then(release_host_name);
    auto const product = script_const(script, "PRODUCT");
    auto const repo = script_const(script, "REPO");
    auto const user_paths = script_user_paths(script);
    // A script that mentions the version file makes that file the first place to look for the
    // version; otherwise it is only the fallback.
    auto const version = theme_version(root, package,
        script_mentions_version_file(script) ? VersionFile::First : VersionFile::Fallback);
    auto const rows = builtin_themes();

    // A choice that matches no built-in id is not an error: the automatic steps below run as if
    // none had been given.
    if (choice) {
        for (auto const& row : rows) {
            if (row.id == *choice)
                return theme_from_builtin(row, root, package, "choice", {});
        }
    }
    if (auto theme = manifest_theme(package, package_name, version))
        return theme;
    // Both constants are needed, since a product means nothing without its host. A product that
    // matches a built-in row is handed on as that row, and the script's host is not passed along.
    // Only an unknown product uses the script's host, with the product doubling as the name when
    // the package has none.
    if (releases_host && product) {
        for (auto const& row : rows) {
            if (auto const* host = std::get_if<HostSource>(&row.source); host && host->product == *product)
                return theme_from_builtin(row, root, package, "update script", user_paths);
        }
        return Theme {
            .id = *product,
            .name = package_name.empty() ? *product : package_name,
            .version = version,
            .found_by = "update script",
            .user = with_site_always(user_paths),
            .source = HostSource { *releases_host, *product },
        };
    }
    if (repo) {
        for (auto const& row : rows) {
            if (auto const* github = std::get_if<GitHubSource>(&row.source);
                github && equal_ignoring_ascii_case(github->repo, *repo))
                return theme_from_builtin(row, root, package, "update script", user_paths);
        }
        // For the repository "acme/fancy" the id is "fancy", and the name is the package's own or
        // else the full "acme/fancy". The comparison with the built-in rows above ignores ASCII
        // case, so "Acme/Fancy" finds the same row.
        auto const slash = repo->rfind('/');
        return Theme {
            .id = slash == std::string::npos ? *repo : repo->substr(slash + 1),
            .name = package_name.empty() ? *repo : package_name,
            .version = version,
            .found_by = "update script",
            .user = with_site_always(user_paths),
            .source = GitHubSource { *repo },
        };
    }
    // The weakest evidence comes last: it needs the package name to equal a built-in id exactly,
    // so a renamed package is not recognised here.
    for (auto const& row : rows) {
        if (row.id == package_name)
            return theme_from_builtin(row, root, package, "package name", {});
    }
    return std::nullopt;
}

std::expected<std::optional<Theme>, std::string> theme_detect(std::string const& root,
    std::optional<std::string> const& choice)
{
    auto const resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    return detect(*resolved, choice);
}

}
