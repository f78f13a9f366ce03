/*
 * Lists a folder with readdir and takes each type from the listing itself, so a stat call is made
 * only for entries the file system leaves untyped. join_name builds paths from such names by plain
 * string work.
 */
#include "vault/dir_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace velk::vault {

namespace {

// The mode must come from a stat that does not follow links, or Link could never be the answer.
EntryType type_of_mode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::File;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::Link;
    return EntryType::Other;
}

}

std::vector<DirEntry> read_dir_entries(std::string const& folder)
{
    std::vector<DirEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    // Callers cannot tell an unreadable folder from an empty one.
    if (!dir)
        return entries;
    while (auto const* entry = ::readdir(dir)) {
        // This view is good only until the next readdir, so the name is copied when the entry is
        // stored.
        std::string_view const name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        EntryType type;
        switch (entry->d_type) {
        case DT_REG: type = EntryType::File; break;
        case DT_DIR: type = EntryType::Folder; break;
        case DT_LNK: type = EntryType::Link; break;
        case DT_UNKNOWN: {
            // Some file systems leave the type out of the listing; ask for it.
            struct stat info {};
            // The entry may have been removed since it was listed. The continue belongs to the
            // while loop, so the entry is skipped.
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = type_of_mode(info.st_mode);
            break;
        }
        default: type = EntryType::Other; break;
        }
        entries.push_back(DirEntry { std::string(name), type });
    }
    ::closedir(dir);
    return entries;
}

std::string join_name(std::string const& folder, std::string const& name)
{
    std::string path;
    // The extra byte is for the slash.
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path.append(name);
}

}
