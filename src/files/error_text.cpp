/*
 * Captures errno as an error code and words error codes for messages, adding the number only for
 * those of the operating system's two categories.
 */
#include "files/error_text.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace velk::files {

std::error_code last_errno()
{
    return { errno, std::generic_category() };
}

bool is_os_error(std::error_code error)
{
    return error.category() == std::generic_category() || error.category() == std::system_category();
}

std::string system_error_text(std::error_code error)
{
    if (!is_os_error(error))
        return error.message();
    return fmt::format("{} (os error {})", std::strerror(error.value()), error.value());
}

}
