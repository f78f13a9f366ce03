#pragma once

#include "content/bulk_rewrite.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace velk::content {

// After a note moved from `old_rel` to `new_rel` (vault-relative, already renamed on disk), points every
// link of the vault's notes that named it at its new place: Markdown links by a relative path, root links
// by the new route (left alone when the note declares its own "slug"), wikilinks and embeds by the new
// name. A link is taken to name the note exactly when link scanning resolved it there, and its new target
// is one that link scanning resolves to the new path. Notes past 1 MiB or not UTF-8 are `skipped`. Fails
// at the project gate, with "empty path", or with the text of the first failed write.
std::expected<BulkRewrite, std::string> rewrite_links(std::filesystem::path const& vault, std::string const& old_rel,
    std::string const& new_rel);

}
