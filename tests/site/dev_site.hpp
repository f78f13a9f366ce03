#pragma once

#include "lib/app_context.hpp"
#include "platform/child_process.hpp"
#include "site/dev_server.hpp"
#include "site/dev_server_status.hpp"
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"

#include <chrono>
#include <functional>
#include <thread>

// A site folder made for one test, opened as the project, with the app's dev-server state beside it.
namespace velk::test {

struct DevSite {
    TempFolder temp;
    AppContext app;

    DevSite() { vault::set_scope({ temp.path(), temp.path() }); }
    ~DevSite()
    {
        site::stop_dev_server(*app.dev_server, *app.dev_log);
        vault::clear_scope();
    }

    std::filesystem::path site(std::string_view name = "site") const { return temp / name; }

    // A site whose dev script is `script`, run by sh through npm; its node_modules folder is empty.
    std::filesystem::path fake_site(std::string_view script, std::string_view name = "site") const
    {
        auto folder = site(name);
        write_text(folder / "package.json", R"({"name":"fake","private":true,"scripts":{"dev":"sh ./dev.sh"}})");
        write_text(folder / "dev.sh", script);
        std::filesystem::create_directories(folder / "node_modules");
        return folder;
    }

    std::expected<std::uint32_t, std::string> start(std::filesystem::path const& folder, std::string const& pm = "npm")
    {
        return site::start_dev_server(*app.dev_server, app.dev_log, folder.string(), pm);
    }

    site::DevServerStatus status(site::StallRule const& rule = {})
    {
        return site::dev_server_status(*app.dev_server, *app.dev_log, rule);
    }

    // Polls the status every 100 ms until `done` holds or `limit` passes; answers the last status.
    site::DevServerStatus poll_until(std::function<bool(site::DevServerStatus const&)> done,
        std::chrono::milliseconds limit, site::StallRule const& rule = {})
    {
        auto until = std::chrono::steady_clock::now() + limit;
        auto last = status(rule);
        while (!done(last) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            last = status(rule);
        }
        return last;
    }
};

// True once no process of the group is left (a zombie waiting for its adopter counts until collected).
inline bool group_ends(pid_t group, std::chrono::milliseconds limit = std::chrono::seconds(3))
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (platform::signal_group(group, 0)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}
