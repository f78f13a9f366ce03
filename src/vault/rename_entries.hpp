#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velk::vault {

// Gives the note `path` the name `slugify(new_slug)` with its own extension, numbered "-1", "-2", ... when
// taken; returns the new path (the old one when the name is already its own). A link is renamed itself,
// never what it points to. An index page ("index.*") is named by its folder, so its folder is renamed
// instead, refused when the folder is the vault itself or holds other notes that would move with it.
std::expected<std::string, std::string> rename_note(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::string_view new_slug);

// Renames the folder `path` (a link to a folder: the link itself) to the cleaned `new_name` beside it;
// refuses the vault root, a name that is no plain name ("invalid folder name") and an existing sibling
// ("\"{}\" already exists here"). A change of letter case only is allowed.
std::expected<std::string, std::string> rename_folder(std::filesystem::path const& vault, std::filesystem::path const& path,
    std::string_view new_name);

// True when `from` and `to` differ as paths but name the same existing entry (a final link not followed):
// on a case-insensitive file system, a change of letter case.
bool is_case_only_rename(std::filesystem::path const& from, std::filesystem::path const& to);

// Moves `from` to `to` without replacing anything at `to`. A case-only rename goes through a temporary
// sibling ".velk-rename-{pid}-{n}" and is moved back when the second step fails.
std::expected<void, std::error_code> rename_path(std::filesystem::path const& from, std::filesystem::path const& to);

// The notes below `folder` other than `page`, every folder walked (links followed once), counted up to 100.
std::size_t count_other_notes(std::filesystem::path const& folder, std::filesystem::path const& page);

}
