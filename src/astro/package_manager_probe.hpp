#pragma once

#include <string_view>

namespace velk::astro {

// True when `package_manager --version`, run with the tool environment and nothing on its standard
// streams, exits with status 0 within 10 seconds (one that takes longer is stopped and counts as not answering).
bool package_manager_answers(std::string_view package_manager);

}
