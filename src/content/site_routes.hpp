#pragma once

#include "content/link_index.hpp"

#include <nlohmann/json_fwd.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The pages a site serves its entries at, so a link written as a site address ("/en/guides/images/") resolves
// to the note behind it the way a path does. The interface knows the addresses from the routes it learned of
// the site; link scanning and link rewriting take them as a table.
namespace velk::content {

// Each address of the site, in its compared form, to the vault-relative path of the entry served there.
struct SiteRoutes {
    std::unordered_map<std::string, std::string> by_route;
};

// An address as addresses are compared: cut at "?" or "#", percent-decoded, runs of "/" made one, trailing
// "/" removed ("/" when nothing is left), fully lower-cased.
std::string route_key(std::string_view address);

// The table of a JSON object mapping addresses to vault-relative paths (null gives an empty table). Fails with
// a sentence when the value is something else or a path is not a text.
std::expected<SiteRoutes, std::string> site_routes_from_json(nlohmann::json const& value);

// The walked file a Markdown link target names as a site address: a target starting with "/" (not "//")
// whose address the table holds, when the entry there is a walked file; returned in its walked letter case.
std::optional<std::string> resolve_site_address(NoteIndex const& index, SiteRoutes const& routes, std::string_view raw);

}
