/*
 * Puts a path in front of the user by one of two routes, each blocking until it has an outcome.
 * One makes a synchronous D-Bus call over a private connection; the other looks up the handler for
 * folders and launches it. They share no state and neither falls back to the other, so that choice
 * is the caller's.
 */
#include "platform/file_manager.hpp"

#include <gio/gio.h>

namespace velk::platform {

namespace {

constexpr char const* bus_name = "org.freedesktop.FileManager1";
constexpr char const* object_path = "/org/freedesktop/FileManager1";
constexpr int call_timeout_ms = 10'000;

// Needs an error that is set. GLib puts the remote error's name in front of its text; that prefix
// is cut in place, and the rest is copied out before the caller's error is freed.
std::string message_of(GError* error)
{
    g_dbus_error_strip_remote_error(error);
    return error->message;
}

}

std::expected<void, std::string> open_folder_with_default_program(std::filesystem::path const& folder)
{
    g_autoptr(GFile) file = g_file_new_for_path(folder.c_str());
    // Links are followed, so a link to a folder passes; a path that does not exist has an unknown
    // type and is refused.
    if (g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr) != G_FILE_TYPE_DIRECTORY)
        return std::unexpected(std::string("not a folder"));
    g_autoptr(GAppInfo) program = g_app_info_get_default_for_type("inode/directory", FALSE);
    if (!program)
        return std::unexpected(std::string("no program opens folders"));
    // A one-entry list on the stack that borrows the file, so it must not be freed as a GLib list.
    GList files { file, nullptr, nullptr };
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch(program, &files, nullptr, &error))
        return std::unexpected(std::string(error->message));
    return {};
}

std::expected<void, std::string> show_in_file_manager(std::filesystem::path const& path, FileManagerView view)
{
    g_autoptr(GError) error = nullptr;
    // Only an absolute path has a file URI: a relative one fails here, before the bus is touched.
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri)
        return std::unexpected(message_of(error));

    // A connection of its own, closed after the call, rather than the process-wide shared one: the bus
    // address is read afresh every time, and no GLib main loop needs to run for it.
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address)
        return std::unexpected(message_of(error));
    auto flags = static_cast<GDBusConnectionFlags>(
        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    g_autoptr(GDBusConnection) connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &error);
    if (!connection)
        return std::unexpected(message_of(error));

    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri);
    auto const* method = view == FileManagerView::OpenFolder ? "ShowFolders" : "ShowItems";
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(connection, bus_name, object_path, bus_name, method,
        g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
    // Closed before the reply is examined, so both outcomes pass here; an error from closing is
    // dropped and leaves the call's own intact.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    if (!reply)
        return std::unexpected(message_of(error));
    return {};
}

}
