#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace velk::vault {

// Failures of the writer that are not operating-system errors.
enum class WriteError {
    // The canonical target lies outside the open project.
    OutsideProject = 1,
};

std::error_category const& write_error_category();
std::error_code make_error_code(WriteError);

// The user's sentence for a failed write of `path` (its file name is shown, the whole path when it has
// none): ENOENT "{} is no longer where Velk left it."; EACCES, EPERM, EROFS "{} is read-only or in use by
// another program."; EBUSY, ETXTBSY "{} is open in another program."; ENOSPC, EDQUOT "There is no space
// left on the disk."; OutsideProject "That location is outside the open project."; a refused checked write
// "{} changed on disk since Velk last read it." or "The folder of {} now leads somewhere else."; else "Velk
// could not write {}.".
std::string describe_write_error(std::error_code error, std::filesystem::path const& path);

}

template<>
struct std::is_error_code_enum<velk::vault::WriteError> : std::true_type { };
