#pragma once

#include "content/bulk_rewrite.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace velk::content {

// The site addresses of a moved entry's page before and after the move, as the site serves them.
struct AddressChange {
    std::string from;
    std::string to;
};

// After a note moved from `old_rel` to `new_rel` (vault-relative, already renamed on disk), points every
// link of the vault's notes that named it at its new place: Markdown links by a relative path, root links
// by the new route (left alone when the note declares its own "slug"), wikilinks and embeds by the new
// name. A link is taken to name the note exactly when link scanning resolved it there, and its new target
// is one that link scanning resolves to the new path. With the page's `address` change known, a root link to
// the old address (compared as `route_key` does) takes the new one instead, in the same form: its trailing
// slash, query and fragment as written; the route guessed from the path is then not used. Notes past 1 MiB
// or not UTF-8 are `skipped`. Fails at the project gate, with "empty path", or with the text of the first
// failed write.
std::expected<BulkRewrite, std::string> rewrite_links(std::filesystem::path const& vault, std::string const& old_rel,
    std::string const& new_rel, std::optional<AddressChange> const& address = std::nullopt);

}
