#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders the user picked: only a folder within one of them can become the open project. The list
// lives only in `velk-vault-grants.json` in the app data folder (a pretty JSON array of path keys, oldest
// first, at most 200) and is read again for every test and every grant.
namespace velk::vault {

// The grants file, or nothing when the app data folder cannot be found (then grants read as empty and
// a grant is not saved).
std::optional<std::filesystem::path> grants_file_path();

// The keys in the grants file, oldest first. A missing, unreadable or malformed file reads as empty.
std::vector<std::string> read_grants();

// Grants a folder: the key of its canonical path (of the path as given when it does not exist) is
// appended to the file, dropping the oldest beyond 200. A key already present leaves the file untouched;
// an empty key or a failed write grants nothing and reports nothing.
void grant_folder(std::filesystem::path const& folder);

// True when `key` lies within a granted folder's key (`is_within`).
bool is_granted(std::string_view key);

// `is_granted` of the canonical path's key (of the path as given when it does not exist).
bool is_granted_path(std::filesystem::path const& path);

// Installs the folder-grant hook (lib/folder_grant_hook.hpp): every folder the user picks, and the
// start-up folder, is granted when it is an existing folder. Call once, before the setup hook runs.
void install_folder_grants();

}
