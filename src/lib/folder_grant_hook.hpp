#pragma once

#include <functional>
#include <string>

namespace velk {

// Called with every folder the user picks in the open dialog, so it can become the open project.
// The vault module installs the real hook; until then picking a folder grants nothing.
using FolderGrantHook = std::function<void(std::string const& folder)>;

void set_folder_grant_hook(FolderGrantHook hook);
void grant_picked_folder(std::string const& folder);

}
