/*
 * Finds the files of the release a site carries now, which an update uses as its base.
 * `base_release` tries the cached archive for a release-host theme, otherwise downloads that
 * version, then unpacks whichever it got. Nothing here writes to the cache.
 */
#include "theme_update/release_cache.hpp"

#include "files/app_data.hpp"
#include "files/read_text.hpp"
#include "theme_update/download_release.hpp"
#include "theme_update/release_http.hpp"

#include <algorithm>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::theme_update {

namespace {

// A cached archive read whole, regular files only and never more than a download could have been.
std::optional<std::string> read_cached(std::filesystem::path const& file)
{
    // `O_NONBLOCK` keeps the open from waiting when the path is a pipe. The type is then checked
    // on the open descriptor, so it is the type of the very file that is read.
    int const fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat info {};
    // One byte more than the cap is asked for, so that a file of exactly the cap is accepted and a
    // longer one shows itself by its size.
    bool const ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && files::read_up_to(fd, bytes, download_body_cap + 1);
    ::close(fd);
    if (!ok || bytes.size() > download_body_cap)
        return std::nullopt;
    return bytes;
}

}

bool is_safe_name(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

std::optional<std::filesystem::path> release_cache_path(Theme const& theme, std::string const& version)
{
    // Neither part can hold a "/", so the result is one name inside the folder: id "a" and version
    // "1.2" give "a-1.2.zip".
    if (!is_safe_name(theme.id) || !is_safe_name(version))
        return std::nullopt;
    auto const folder = files::app_data_path("theme-releases");
    if (!folder)
        return std::nullopt;
    return *folder / fmt::format("{}-{}.zip", theme.id, version);
}

std::optional<ReleaseFiles> base_release(Theme const& theme)
{
    std::optional<std::string> archive;
    if (std::holds_alternative<HostSource>(theme.source)) {
        if (auto const path = release_cache_path(theme, theme.version))
            archive = read_cached(*path);
    }
    if (!archive) {
        auto download = download_release(theme, theme.version);
        if (!download)
            return std::nullopt;
        archive = std::move(download->archive);
    }
    auto files = unzip(*archive, theme.user);
    if (!files)
        return std::nullopt;
    return std::move(*files);
}

}
