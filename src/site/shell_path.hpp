#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// The tool PATH: the PATH every git and package-manager child runs with, worked out once per run as the
// user's terminal would see it: the login shell's PATH, then the inherited one, then the folders where
// Node.js tools are usually installed, then nvm's Node versions.
namespace velk::site::shell_path {

// Works out the tool PATH once, in the background at start-up, so the first child does not wait for the
// login shell. Never fails: what it cannot learn it leaves out.
void warm();

// TOOL_PATH: the tool PATH, computed by the first caller (later callers meanwhile wait for it) and kept
// for the rest of the run. Bytes joined by ":", not necessarily UTF-8.
std::string tool_path();

// The computation behind `tool_path`, from the current environment.
std::string resolve();

// The login shell's PATH: $SHELL (when absolute) run as "-ilc" with a script that prints the PATH between
// two markers, in its own session with no terminal and the inherited environment, given at most `limit`;
// a shell still running then has its group killed. Nothing when no PATH came.
std::optional<std::string> login_shell_path(std::chrono::milliseconds limit = std::chrono::seconds(10));

// The bytes between the first two markers of a shell's output, white space trimmed; nothing when either
// marker is missing or nothing is between them. Whatever the shell prints around them is ignored.
std::optional<std::string> marker_path(std::string_view output);

// The text the probe's shell prints before and after its PATH.
inline constexpr std::string_view PATH_MARKER = "__VELK_PATH_4F7A__";

using NodeVersion = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

struct NvmVersion {
    NodeVersion version;
    std::filesystem::path bin;
};

// The Node versions under `nvm_dir`/versions/node with their "bin" folders, in listing order.
std::vector<NvmVersion> nvm_versions(std::filesystem::path const& nvm_dir);

// The version an nvm alias ("20", "v20.11", "node", "stable") names among `versions`: the highest that
// matches; nothing for aliases that are not plain versions (lts/iron, system).
std::optional<NodeVersion> nvm_alias_match(std::string_view alias, std::vector<NodeVersion> const& versions);

// The "bin" folders nvm contributes under `home`: the default alias's version, then the highest version.
std::vector<std::filesystem::path> nvm_bins(std::filesystem::path const& home);

}
