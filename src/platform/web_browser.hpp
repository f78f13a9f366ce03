#pragma once

#include <expected>
#include <string>

// The desktop's web browser: whatever GIO's default handler for the address's scheme is.
namespace velk::platform {

// Hands `address` to the default handler of its scheme and returns once it was started. Callers pass only
// web addresses: for any other scheme the handler could be a program that runs what it is given. The
// error is GIO's own description, e.g. that no application handles the scheme.
std::expected<void, std::string> open_in_browser(std::string const& address);

}
