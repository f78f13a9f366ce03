/*
 * Launches GIO's default handler for an address.
 */
#include "platform/web_browser.hpp"

#include <gio/gio.h>

namespace velk::platform {

std::expected<void, std::string> open_in_browser(std::string const& address)
{
    // Freed at scope exit, so the message is copied out first.
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error))
        return std::unexpected(std::string(error ? error->message : "no handler"));
    return {};
}

}
