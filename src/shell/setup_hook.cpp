/*
 * Grants the start-up folder, which VELK_OPEN_VAULT names ahead of the arguments; without one
 * nothing is granted.
 */
#include "shell/setup_hook.hpp"

#include "lib/app_context.hpp"
#include "lib/folder_grant_hook.hpp"
#include "shell/start_options.hpp"

#include <cstdlib>

namespace velk::shell {

void on_setup(AppContext& app)
{
    if (auto folder = startup_vault_path(std::getenv("VELK_OPEN_VAULT"), app.arguments))
        grant_picked_folder(*folder);
}

}
