#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

// The small requests the interface makes of the desktop: a web address in the browser, an entry in the
// file manager, another Velk window, the folder to open at start.
namespace velk::shell {

// Opens an http(s) address in the default browser. The address is checked and normalised first, and its
// message ("not a valid URL", "only http(s) URLs are allowed") is the failure: `file:`, `javascript:` and
// every other scheme are refused before anything is launched. "Velk could not open your browser." when
// no browser could be started.
std::expected<void, std::string> open_url(std::string const& url);

// Shows an entry of the open project in the file manager: a folder opened, a file selected in its folder.
// The path must pass `resolve_in_project` (its message is the failure). "Velk could not reach your file
// manager ({reason})." when no file manager answers.
std::expected<void, std::string> reveal_in_explorer(std::filesystem::path const& path);

// Starts `executable --new-window` as a process of its own, with "--vault {vault}" added when `vault` holds
// more than white space. That folder (trimmed) must lie within a folder the user picked, else "Velk can only
// open a folder you picked." and nothing starts. "Could not open another Velk: {reason}" when it cannot
// start.
std::expected<void, std::string> open_new_window(std::filesystem::path const& executable,
    std::optional<std::string> const& vault);

// `open_new_window` of the running executable (the target of /proc/self/exe).
std::expected<void, std::string> open_new_instance(std::optional<std::string> const& vault);

// The folder to open at start: VELK_OPEN_VAULT, else "--vault" among `arguments` (see `startup_vault_path`).
std::optional<std::string> startup_vault(std::span<std::string const> arguments);

}
