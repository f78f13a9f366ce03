#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velk::files {

// The per-user folder that holds all of Velk's own state: `$XDG_DATA_HOME/dev.velk.Velk`, or
// `~/.local/share/dev.velk.Velk` when XDG_DATA_HOME is unset, empty or relative. The environment is read on
// every call, so tests can point it at a temporary folder. The folder (and missing parents) is created on
// first use with mode 0700; an existing folder keeps its mode. Fails with a sentence when no home folder is
// known or the folder cannot be created.
std::expected<std::filesystem::path, std::string> app_data_dir();

// `app_data_dir()` joined with `name` (a plain file or folder name such as "velk-prefs.json"). Creates the
// app data folder like `app_data_dir()`, but not the entry itself.
std::expected<std::filesystem::path, std::string> app_data_path(std::string_view name);

// Writes one of Velk's own state files (under the app data folder, outside every project) atomically with
// mode 0600 whatever its mode was before, skipping the write when the file already holds `bytes`.
// Failures are the writer's.
std::expected<void, std::error_code> write_state_file(std::filesystem::path const& file, std::string_view bytes);

}
