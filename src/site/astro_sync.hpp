#pragma once

#include <expected>
#include <string>

namespace velk::site {

// Runs `astro sync` through the site's package manager in `root` and waits for it: the last 3 output lines
// on success, the last 12 (standard error after standard output, escape sequences and the stack frames of
// astro's report removed) as the error.
std::expected<std::string, std::string> run_astro_sync(std::string const& root, std::string const& package_manager);

}
