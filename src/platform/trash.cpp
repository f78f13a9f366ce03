/*
 * Hands a path to GIO's trash call and, when that fails, turns the GError into a kind callers can
 * branch on plus a sentence that keeps GIO's own message.
 */
#include "platform/trash.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

namespace velk::platform {

namespace fs = std::filesystem;

TrashFailure trash_failure(int gio_error_code, std::string const& message, fs::path const& path)
{
    using Kind = TrashFailure::Kind;
    // A path ending in a slash has no filename, so "/media/disk/" is named whole, while
    // "/notes/a.md" gives "a.md".
    auto const name = path.filename().empty() ? path.string() : path.filename().string();
    switch (gio_error_code) {
    case G_IO_ERROR_NOT_FOUND:
        return { Kind::Missing, fmt::format("{} is no longer there: {}", name, message) };
    case G_IO_ERROR_PERMISSION_DENIED:
    case G_IO_ERROR_READ_ONLY:
        return { Kind::Denied, fmt::format("Velk may not move {} to the Trash: {}", name, message) };
    case G_IO_ERROR_BUSY:
        return { Kind::Locked, fmt::format("{} is in use by another program: {}", name, message) };
    case G_IO_ERROR_NOT_SUPPORTED:
        return { Kind::NoTrash,
            fmt::format("The drive that holds {} has no Trash, so Velk left it where it is ({}).", name, message) };
    default:
        return { Kind::Failed, fmt::format("Velk could not move {} to the Trash: {}", name, message) };
    }
}

std::expected<void, TrashFailure> move_to_trash(fs::path const& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    bool const trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return {};
    // Error codes are numbered per domain, so a code from another domain could match an unrelated
    // case; G_IO_ERROR_FAILED sends it to the default, Failed.
    auto failure = error->domain == G_IO_ERROR ? trash_failure(error->code, error->message, path)
                                               : trash_failure(G_IO_ERROR_FAILED, error->message, path);
    // Freed only now, because the message text is read from it above.
    g_error_free(error);
    return std::unexpected(std::move(failure));
}

}
