/*
 * Tells from a temp file's name, and from whether the process named in it still runs, if the file
 * was left behind, and deletes such files from an open folder.
 */
#include "files/stale_temp_files.hpp"

#include "files/process_tag.hpp"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace velk::files {

namespace fs = std::filesystem;

std::string temp_file_tag()
{
    return own_process_tag();
}

// Parsed from the right, since the target's own name may hold dots: ".a.md.812-5500.3.tmp" gives
// counter "3" and tag "812-5500".
bool is_stale_temp_file(std::string_view name, bool tagged_only)
{
    if (!name.starts_with('.') || !name.ends_with(".tmp"))
        return false;
    name.remove_suffix(4);
    auto counter_dot = name.rfind('.');
    if (counter_dot == std::string_view::npos || counter_dot == 0)
        return false;
    auto counter = name.substr(counter_dot + 1);
    if (counter.empty() || !std::ranges::all_of(counter, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto tag_dot = name.rfind('.', counter_dot - 1);
    if (tag_dot == std::string_view::npos || tag_dot == 0)
        return false;
    auto tag_text = name.substr(tag_dot + 1, counter_dot - tag_dot - 1);
    auto tag = parse_process_tag(tag_text);
    if (!tag || (tagged_only && tag_text.find('-') == std::string_view::npos))
        return false;
    if (tag_text == temp_file_tag() || (tag->pid == ::getpid() && tag->start == 0))
        return false;
    return !process_running(*tag);
}

void remove_orphan_temp_files(int dir, fs::path const& folder, WriteObserver const* observer)
{
    // Opened afresh because closedir closes the descriptor behind the listing; the caller's dir
    // must stay open for the unlinkat calls.
    int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    std::vector<std::string> orphans;
    while (auto* entry = ::readdir(entries)) {
        // Some file systems report no entry type, hence DT_UNKNOWN. A folder let through that way
        // survives, since unlinkat without AT_REMOVEDIR refuses folders.
        if ((entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) && is_stale_temp_file(entry->d_name))
            orphans.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (auto const& name : orphans) {
        if (observer)
            observer->before_change(folder / name);
        ::unlinkat(dir, name.c_str(), 0);
        if (observer)
            observer->after_change(folder / name);
    }
}

}
