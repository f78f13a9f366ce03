#include "app/run.hpp"

#include "app/all_commands.hpp"
#include "app/ending_signals.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/product.hpp"
#include "shell/run_events.hpp"
#include "shell/setup_hook.hpp"
#include "shell/start_options.hpp"
#include "site/dev_server_state.hpp"
#include "site/git_watch.hpp"
#include "site/shell_path.hpp"
#include "theme_update/run_step.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace velk {

namespace {

// Ends the process without unwinding. The PATH warm-up, the command pools and the vault watcher may
// still be running, and destroying statics under them can crash on the way out. _Exit skips the
// atexit hooks, so the dev-server hook runs here by hand (it does nothing the second time), and every git
// still running is ended with the helpers it started.
[[noreturn]] void end_process(int status)
{
    std::fflush(nullptr);
    site::kill_dev_group_at_exit();
    theme_update::stop_steps_at_exit();
    site::stop_git_at_exit();
    std::_Exit(status);
}

// Ended by a signal (a logout, a kill, Ctrl+C in a terminal), Velk still stops the site's dev server, any
// theme step and every git it started, then lets the signal end it as before. The stops only read atomics,
// signal process groups and wait for them with system calls, which is safe in a handler.
extern "C" void end_on_signal(int signal)
{
    site::kill_dev_group_at_exit();
    theme_update::stop_steps_at_exit();
    site::stop_git_at_exit();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct Configuration {
    std::optional<AssetStore> assets;
    std::string content_security_policy;
    std::string error;
};

struct ConfigurationJob {
    std::span<EmbeddedAsset const> embedded;
    Configuration result;
};

void* build_configuration(void* opaque)
{
    auto& job = *static_cast<ConfigurationJob*>(opaque);
    try {
        job.result.assets.emplace(job.embedded);
        job.result.content_security_policy = content_security_policy();
        if (job.result.assets->size() == 0)
            job.result.error = "the interface's files are missing from this build";
    } catch (std::exception const& error) {
        job.result.error = error.what();
    }
    return nullptr;
}

// Builds the configuration on its own thread with an 8 MiB stack and waits for it.
Configuration configure(std::span<EmbeddedAsset const> embedded)
{
    ConfigurationJob job { embedded, {} };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    int created = pthread_create(&thread, &attributes, build_configuration, &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        end_process(101);
    }
    pthread_setname_np(thread, "velk-config");
    pthread_join(thread, nullptr);
    return std::move(job.result);
}

}

void run(int argc, char** argv, Shell& shell, std::span<EmbeddedAsset const> assets)
{
    std::thread(site::shell_path::warm).detach();
    std::atexit(site::kill_dev_group_at_exit);
    std::atexit(theme_update::stop_steps_at_exit);
    std::atexit(site::stop_git_at_exit);
    // A child that closes its end of a pipe must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    for (int ending : { SIGTERM, SIGINT, SIGHUP })
        std::signal(ending, end_on_signal);
    // Once the window is up, SIGTERM and SIGHUP close it the way the user would before the process ends,
    // so nothing waiting to be written is lost; the window's own wait for the page is 6 s.
    catch_ending_signals(end_on_signal, 10);

    AppContext app;
    app.arguments.assign(argv + 1, argv + argc);
    Dispatcher dispatcher(app);
    bind_all_commands(dispatcher);

    auto configuration = configure(assets);
    if (!configuration.error.empty()) {
        std::fprintf(stderr, "velk: the generated configuration could not be built: %s\n", configuration.error.c_str());
        end_process(101);
    }

    ShellSetup setup {
        .app = app,
        .dispatcher = dispatcher,
        .assets = *configuration.assets,
        .content_security_policy = configuration.content_security_policy,
        .automation = shell::automation_enabled(app.arguments),
        .on_setup = [&app] { shell::on_setup(app); },
    };
    if (auto built = shell.build(setup); !built) {
        std::fprintf(stderr, "error while running velk: %s\n", built.error().c_str());
        end_process(1);
    }
    if (auto created = shell.create_windows(); !created) {
        std::fprintf(stderr, "Failed to setup app: %s\n", created.error().c_str());
        end_process(1);
    }
    shell.run_loop();
    shell::on_run_event(app, shell::RunEvent::ExitRequested);
    shell::on_run_event(app, shell::RunEvent::Exit);
    if (int signal = ending_signal()) {
        std::fflush(nullptr);
        end_on_signal(signal);
    }
    if (shell.restart_requested()) {
        std::fflush(nullptr);
        ::execv("/proc/self/exe", argv);
        std::perror("velk: could not start again");
    }
    end_process(0);
}

}
