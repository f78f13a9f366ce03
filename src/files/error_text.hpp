#pragma once

#include <string>
#include <system_error>

namespace velk::files {

// The calling thread's `errno` as an error code, read at once so later calls cannot overwrite it.
std::error_code last_errno();

// The system's description of an error followed by its number: "No such file or directory (os error 2)".
// Errors of other categories give their own message.
std::string system_error_text(std::error_code error);

// True for errors of the operating system (the generic and system categories).
bool is_os_error(std::error_code error);

}
