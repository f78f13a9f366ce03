#pragma once

#include <string>
#include <string_view>

namespace velk::net {

// The one redactor every error text and log line of the network layer passes through: the user info of
// each address ("https://user:pass@host" becomes "https://***@host") and the value of every "key="
// parameter (any name ending in "key", letter case ignored: "key=", "apikey=", "api_key=") are masked
// with "***". Header values are never part of such text, so an Authorization header cannot reach it.
std::string redact_secrets(std::string_view text);

}
