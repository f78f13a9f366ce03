#pragma once

#include <string>
#include <string_view>

namespace velk::net {

// `text` as one query value: ASCII letters, digits and "-", ".", "_", "~" kept, every other byte of its
// UTF-8 as "%" and two upper-case hex digits (a space is "%20", "&" is "%26"), by libcurl's escaper.
std::string escape_query(std::string_view text);

}
