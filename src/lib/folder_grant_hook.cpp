#include "lib/folder_grant_hook.hpp"

#include <mutex>

namespace velk {

namespace {

std::mutex hook_mutex;
FolderGrantHook& installed_hook()
{
    static FolderGrantHook hook;
    return hook;
}

}

void set_folder_grant_hook(FolderGrantHook hook)
{
    std::scoped_lock lock(hook_mutex);
    installed_hook() = std::move(hook);
}

void grant_picked_folder(std::string const& folder)
{
    FolderGrantHook hook;
    {
        std::scoped_lock lock(hook_mutex);
        hook = installed_hook();
    }
    if (hook)
        hook(folder);
}

}
