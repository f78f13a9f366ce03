/*
 * Pins how a GIO error code, its message and the path of the file become a failure kind and a
 * detail text.
 */
#include "platform/trash.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

using velk::platform::TrashFailure;
using velk::platform::trash_failure;

TEST(TrashFailure, GioErrorsMapToOutcomes)
{
    struct Row {
        int code;
        TrashFailure::Kind kind;
    };
    // Several codes may share a kind: a read-only place is Denied just like a missing permission,
    // and a full disk falls under the general Failed.
    for (auto const& row : std::vector<Row> {
             { G_IO_ERROR_NOT_FOUND, TrashFailure::Kind::Missing },
             { G_IO_ERROR_PERMISSION_DENIED, TrashFailure::Kind::Denied },
             { G_IO_ERROR_READ_ONLY, TrashFailure::Kind::Denied },
             { G_IO_ERROR_BUSY, TrashFailure::Kind::Locked },
             { G_IO_ERROR_NOT_SUPPORTED, TrashFailure::Kind::NoTrash },
             { G_IO_ERROR_NO_SPACE, TrashFailure::Kind::Failed },
             { G_IO_ERROR_FAILED, TrashFailure::Kind::Failed },
         }) {
        EXPECT_EQ(trash_failure(row.code, "why", "/v/a/note.md").kind, row.kind) << row.code;
    }
    // The detail names the file by the last part of its path, a.md, and carries GIO's message in
    // brackets.
    EXPECT_EQ(trash_failure(G_IO_ERROR_NOT_SUPPORTED, "Trashing on system internal mounts is not supported", "/v/a.md").detail,
        "The drive that holds a.md has no Trash, so Velk left it where it is (Trashing on system internal mounts is not "
        "supported).");
}
