#pragma once

#include <string>
#include <string_view>

namespace velk::text {

// A file-name slug: lower-cased (full Unicode), letters and digits of any script kept, every run of
// other characters one "-", no "-" at either end. A leading "_" followed by more text is kept (so
// "_Early Notes" gives "_early-notes"). An empty result, or a lone "_", is "untitled".
std::string slugify(std::string_view text);

}
