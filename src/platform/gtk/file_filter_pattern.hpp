#pragma once

#include <string>
#include <string_view>

namespace velk::gtk {

// The chooser's glob for files ending in "." and `extension` in any letter case ("*.[jJ][pP][gG]"): GTK's
// patterns are case-sensitive, and a camera's "Beach Trip.JPG" must show beside "notes.jpg". Glob
// characters in `extension` are dropped.
std::string any_case_pattern(std::string_view extension);

}
