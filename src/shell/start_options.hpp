#pragma once

#include <optional>
#include <span>
#include <string>

namespace velk::shell {

// The folder to open at start: VELK_OPEN_VAULT when it is UTF-8 text with more than white space, else the first
// "--vault DIR" or "--vault=DIR" among the arguments (the first such option decides, even when empty).
std::optional<std::string> startup_vault_path(char const* open_vault_env, std::span<std::string const> arguments);

// True when the process was started as an additional window ("--new-window").
bool is_additional_window(std::span<std::string const> arguments);

// True when end-to-end tests drive the window ("--automation").
bool automation_enabled(std::span<std::string const> arguments);

}
