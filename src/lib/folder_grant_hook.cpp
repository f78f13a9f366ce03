/*
 * Holds the process's one folder hook and runs it on the caller's thread with each folder name
 * passed in.
 */
#include "lib/folder_grant_hook.hpp"

#include "lib/guarded_callback.hpp"

namespace velk {

namespace {

GuardedCallback<FolderGrantHook>& hook()
{
    static GuardedCallback<FolderGrantHook> hook;
    return hook;
}

}

void set_folder_grant_hook(FolderGrantHook hook_function) { hook().set(std::move(hook_function)); }

void grant_picked_folder(std::string const& folder) { hook()(folder); }

}
