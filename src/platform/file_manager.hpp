#pragma once

#include <expected>
#include <filesystem>
#include <string>

// The desktop's file manager, asked through its D-Bus interface (org.freedesktop.FileManager1) on the
// session bus. Nothing is ever opened with its default application: for a script that would run it.
namespace velk::platform {

enum class FileManagerView {
    // ShowItems: the entry's folder, with the entry selected.
    SelectItem,
    // ShowFolders: the folder itself, opened.
    OpenFolder,
};

// Asks the file manager to show `path` and waits for its answer (at most a few seconds, since a file
// manager may be started for the call). The path travels as a file:// URI of its exact bytes. The error
// is the bus's own description, e.g. that no program provides the file manager interface.
std::expected<void, std::string> show_in_file_manager(std::filesystem::path const& path, FileManagerView view);

// Opens `folder` with the desktop's default program for folders (the handler of inode/directory), for
// desktops where no file manager answers on the bus. Only a folder is ever opened this way, never a file.
// The error says why nothing was opened.
std::expected<void, std::string> open_folder_with_default_program(std::filesystem::path const& folder);

}
