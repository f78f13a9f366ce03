#include "files/app_data.hpp"

#include "files/atomic_write.hpp"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view folder_name = "dev.velk.Velk";

std::optional<fs::path> home_folder()
{
    if (auto const* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    if (auto const* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return fs::path(entry->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> data_home()
{
    // XDG base directories must be absolute; a relative value is ignored.
    if (auto const* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return fs::path(xdg);
    if (auto home = home_folder())
        return *home / ".local" / "share";
    return std::nullopt;
}

}

std::expected<fs::path, std::string> app_data_dir()
{
    auto base = data_home();
    if (!base)
        return std::unexpected("Velk could not find your home folder.");
    auto folder = *base / folder_name;
    std::error_code error;
    fs::create_directories(*base, error);
    // mkdir rather than create_directories for the last step, so the folder is 0700 from its first
    // moment and a state file never sits in a folder others can list.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("Velk could not create its data folder " + folder.string() + ".");
    if (!fs::is_directory(folder, error))
        return std::unexpected("Velk could not create its data folder " + folder.string() + ".");
    // A folder made earlier with looser bits (by hand, or by an older version) is narrowed, so other users
    // cannot list or read the state files in it.
    if (struct stat info {}; ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return folder;
}

std::expected<fs::path, std::string> app_data_path(std::string_view name)
{
    auto folder = app_data_dir();
    if (!folder)
        return folder;
    return *folder / name;
}

std::expected<void, std::error_code> write_state_file(fs::path const& file, std::string_view bytes)
{
    auto written = write_file_atomically(file, bytes, { .exact_mode = 0600 });
    if (!written)
        return std::unexpected(written.error());
    return {};
}

}
