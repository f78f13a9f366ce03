#pragma once

#include "site/dev_server_state.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::site {

// Starts the site's own dev server through `package_manager`'s dev script in `root`, or answers the one
// already running for that folder; any other recorded server is stopped first and the output reset.
// Answers the server's process id.
std::expected<std::uint32_t, std::string> start_dev_server(DevServer& server, std::shared_ptr<DevLog> const& log,
    std::string const& root, std::string const& package_manager);

// The captured output lines, oldest first.
std::vector<std::string> dev_server_log(DevLog& log);

// The package.json script that runs the dev server: "dev" when there is one, else the first of "start",
// "develop", "serve" and then all names in byte order whose command runs "astro dev" (names of ASCII
// letters, digits, ":", ".", "_" and "-" only), else "dev".
std::string dev_script(nlohmann::json const& scripts);

// The port a line of output announces after "localhost:", "127.0.0.1:" or "[::1]:" (tried in that order).
std::optional<std::uint16_t> announced_port(std::string_view line);

// Takes one line of the dev server's output (its line ending removed) into the log, unless it comes from a
// reader of an earlier start. Called with the log locked.
void push_line(DevLog& log, std::uint64_t generation, std::string_view line, MonoTime time);

// Starts one reader thread per pipe (standard output first; -1 for none). Each owns its pipe and a share of
// the log, and counts itself in `open_streams` while it reads. Lines end at "\n", "\r" or "\r\n", and a
// line is kept to its first and last 4 KiB (see `LineCutter`).
void read_dev_output(int standard_output, int standard_error, std::shared_ptr<DevLog> const& log, std::uint64_t generation);

}
