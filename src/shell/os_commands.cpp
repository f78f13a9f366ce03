/*
 * Carries out the interface's requests to the desktop, each checked before anything is launched:
 * an address must pass web_url, a path must pass resolve_in_project, and a folder for another
 * window must already be granted. Failures come back as sentences for the user. A new window is a
 * separate process of the same executable, which gets its folder through the arguments that
 * startup_vault reads.
 */
#include "shell/os_commands.hpp"

#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "platform/file_manager.hpp"
#include "platform/spawn.hpp"
#include "platform/web_browser.hpp"
#include "shell/start_options.hpp"
#include "text/utf8_text.hpp"
#include "text/web_url.hpp"
#include "vault/grants.hpp"
#include "vault/scope.hpp"

#include <cstdlib>
#include <fmt/format.h>

namespace velk::shell {

namespace fs = std::filesystem;

std::expected<void, std::string> open_url(std::string const& url)
{
    // The browser gets the checked result, not the text that came in.
    auto address = VELK_TRY(text::web_url(url));
    // Only web addresses get this far: the browser is never asked to open a file or a script.
    if (!platform::open_in_browser(address))
        return std::unexpected(std::string("Velk could not open your browser."));
    return {};
}

std::expected<void, std::string> reveal_in_explorer(fs::path const& path)
{
    auto resolved = VELK_TRY(vault::resolve_in_project(path));
    std::error_code error;
    // With an error code is_directory does not throw; a failed lookup gives false, so the entry is
    // treated as a file to select.
    auto view = fs::is_directory(resolved, error) ? platform::FileManagerView::OpenFolder
                                                  : platform::FileManagerView::SelectItem;
    auto shown = platform::show_in_file_manager(resolved, view);
    if (shown)
        return {};
    // Without a file manager on the bus, the desktop's folder program opens the folder (a file's own
    // folder): never the file itself, which for a script would run it.
    auto folder = view == platform::FileManagerView::OpenFolder ? resolved : resolved.parent_path();
    // For /site/run.sh the fallback opens /site; for the folder /site it opens /site itself.
    if (platform::open_folder_with_default_program(folder))
        return {};
    // The reason reported is the file manager's, from the first attempt, not the fallback's.
    return std::unexpected(fmt::format("Velk could not reach your file manager ({}).", shown.error()));
}

std::expected<void, std::string> open_new_window(fs::path const& executable, std::optional<std::string> const& vault)
{
    platform::SpawnRequest request { executable, { "--new-window" }, {}, platform::StandardStreams::Inherit };
    if (vault) {
        // A vault of only white space counts as none: the window starts with --new-window alone.
        if (auto folder = text::trim_unicode_space(*vault); !folder.empty()) {
            if (!vault::is_granted_path(fs::path(folder)))
                return std::unexpected(std::string("Velk can only open a folder you picked."));
            request.arguments.push_back("--vault");
            request.arguments.push_back(*vault);
        }
    }
    if (auto started = platform::spawn_detached(request); !started)
        return std::unexpected(fmt::format("Could not open another Velk: {}", files::system_error_text(started.error())));
    return {};
}

std::expected<void, std::string> open_new_instance(std::optional<std::string> const& vault)
{
    std::error_code error;
    // On Linux this link names the running program's file, so the new window does not depend on
    // the search path or on how this process was started.
    auto executable = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::unexpected(files::system_error_text(error));
    return open_new_window(executable, vault);
}

std::optional<std::string> startup_vault(std::span<std::string const> arguments)
{
    return startup_vault_path(std::getenv("VELK_OPEN_VAULT"), arguments);
}

}
