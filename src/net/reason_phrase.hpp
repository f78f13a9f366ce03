#pragma once

#include <string>
#include <string_view>

namespace velk::net {

// The standard reason phrase of an HTTP status code ("Not Found" for 404), or "<unknown status code>"
// for a code that has none.
std::string_view reason_phrase(long status);

// The code and its reason phrase, as error texts name a status: "404 Not Found".
std::string status_text(long status);

}
