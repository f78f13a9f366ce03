/*
 * Builds a table from a site's page addresses to entry paths and resolves link targets through it.
 * Table keys and looked-up targets both go through route_key, so they match only while the two
 * sides share that one form.
 */
#include "content/site_routes.hpp"

#include "text/utf8_text.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {

std::string route_key(std::string_view address)
{
    // Cutting comes before decoding, so an encoded "%3F" stays in the path instead of starting a
    // query.
    auto const decoded = percent_decode(address.substr(0, address.find_first_of("?#")));
    std::string path;
    for (char c : decoded) {
        if (c != '/' || !path.ends_with('/'))
            path.push_back(c);
    }
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path.empty() ? "/" : text::unicode_lower(path);
}

std::expected<SiteRoutes, std::string> site_routes_from_json(nlohmann::json const& value)
{
    SiteRoutes routes;
    if (value.is_null())
        return routes;
    if (!value.is_object())
        return std::unexpected("The site's page addresses must come as an object of addresses and entry paths.");
    for (auto const& [address, path] : value.items()) {
        if (!path.is_string())
            return std::unexpected("The entry path of the page address " + address + " is not a text.");
        // Addresses that differ only in case or slashes, such as "/En/a/" and "/en/a", share one
        // key, and the last one visited wins.
        routes.by_route.insert_or_assign(route_key(address), normalize_rel_path(path.get<std::string>()));
    }
    return routes;
}

std::optional<std::string> resolve_site_address(NoteIndex const& index, SiteRoutes const& routes, std::string_view raw)
{
    auto const target = text::trim_unicode_space(raw);
    if (routes.by_route.empty() || !target.starts_with('/') || target.starts_with("//"))
        return std::nullopt;
    auto const entry = routes.by_route.find(route_key(target));
    if (entry == routes.by_route.end())
        return std::nullopt;
    auto const walked = index.by_path.find(text::unicode_lower(entry->second));
    if (walked == index.by_path.end())
        return std::nullopt;
    return walked->second;
}

}
