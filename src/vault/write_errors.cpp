/*
 * Gives the writer's own failure an error category and turns a failed write's code into a sentence
 * for the user. `describe_write_error` compares against the writer's and the disk check's codes
 * first, and reads the bare number as an errno value only once the code is known to come from the
 * operating system.
 */
#include "vault/write_errors.hpp"

#include "files/disk_stamp.hpp"
#include "files/error_text.hpp"
#include "vault/path_key.hpp"

#include <cerrno>
#include <fmt/format.h>

namespace velk::vault {

namespace {

class WriteErrorCategory final : public std::error_category {
public:
    char const* name() const noexcept override { return "velk-write"; }
    std::string message(int value) const override
    {
        switch (static_cast<WriteError>(value)) {
        case WriteError::OutsideProject:
            return "path escapes vault";
        }
        return "unknown write error";
    }
};

}

std::error_category const& write_error_category()
{
    // Error categories are compared by address, so there must be one instance: codes from a second
    // one would never equal `WriteError::OutsideProject`.
    static WriteErrorCategory category;
    return category;
}

std::error_code make_error_code(WriteError error)
{
    return { static_cast<int>(error), write_error_category() };
}

std::string describe_write_error(std::error_code error, std::filesystem::path const& path)
{
    auto name = path.has_filename() ? path_text(path.filename()) : path_text(path);
    if (error == WriteError::OutsideProject)
        return "That location is outside the open project.";
    if (error == files::DiskChange::ChangedOnDisk)
        return fmt::format("{} changed on disk since Velk last read it.", name);
    if (error == files::DiskChange::FolderReplaced)
        return fmt::format("The folder of {} now leads somewhere else.", name);
    // This must come before the switch, because numbers overlap between categories:
    // `OutsideProject` is 1, and so is EPERM on Linux.
    if (!files::is_os_error(error))
        return fmt::format("Velk could not write {}.", name);
    switch (error.value()) {
    case ENOENT:
        return fmt::format("{} is no longer where Velk left it.", name);
    case EACCES:
    case EPERM:
    case EROFS:
        return fmt::format("{} is read-only or in use by another program.", name);
    case EBUSY:
    case ETXTBSY:
        return fmt::format("{} is open in another program.", name);
    case ENOSPC:
    case EDQUOT:
        return "There is no space left on the disk.";
    default:
        return fmt::format("Velk could not write {}.", name);
    }
}

}
