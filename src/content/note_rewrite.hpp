#pragma once

#include "content/bulk_rewrite.hpp"
#include "content/link_index.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velk::content {

// What happens to a note whose metadata cannot be read (gone since the walk): passed over silently, or
// listed in `skipped` like an unreadable one.
enum class MissingNote { PassOver, Skip };

struct RewriteRules {
    // Notes larger than this are listed in `skipped` and left alone.
    std::optional<std::size_t> max_bytes;
    MissingNote missing { MissingNote::Skip };
};

// The new text of one note, or nothing when it stays as it is. Called from several threads at once.
using NoteEdit = std::function<std::optional<std::string>(VaultFile const& note, std::string const& text)>;

// Runs `edit` over every note file of `files` (the others are ignored) and writes each changed text with
// the atomic writer, in walk order. Notes are read and edited on several threads, each file once: a file
// reached twice (through a link, or a linked folder) is edited at its first path only, and a note that is
// a link is written at its target, so the link stays a link and nothing outside the project is written.
// The first failed write ends the whole with the system's error text; earlier writes stay.
std::expected<BulkRewrite, std::string> rewrite_notes(std::filesystem::path const& root, std::vector<VaultFile> const& files,
    RewriteRules rules, NoteEdit const& edit);

}
