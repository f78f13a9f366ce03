#include "platform/gtk/gtk_shell.hpp"

#include "app/ending_signals.hpp"
#include "files/app_data.hpp"
#include "lib/app_context.hpp"
#include "lib/events.hpp"
#include "lib/product.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/gtk_automation.hpp"
#include "platform/gtk/gtk_bridge.hpp"
#include "platform/gtk/gtk_drops.hpp"
#include "platform/gtk/gtk_menu.hpp"
#include "platform/gtk/gtk_navigation.hpp"
#include "platform/gtk/gtk_page_restart.hpp"
#include "platform/gtk/gtk_scheme.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/gtk_window_frame.hpp"
#include "shell/start_options.hpp"

#include <glib-unix.h>
#include <string>
#include <unistd.h>

namespace velk::gtk {

GtkShell::GtkShell() = default;


GtkShell::~GtkShell()
{
    // Events emitted after the loop must not reach a bridge that is going away.
    set_event_sink(nullptr);
}

std::expected<void, std::string> GtkShell::build(ShellSetup const& setup)
{
    g_set_prgname(std::string(product_identifier).c_str());
    g_set_application_name(std::string(product_name).c_str());
    int argc = 0;
    if (!gtk_init_check(&argc, nullptr)) {
        char const* display = g_getenv("DISPLAY");
        char const* wayland = g_getenv("WAYLAND_DISPLAY");
        if (!display && !wayland)
            return std::unexpected(std::string("cannot open display: no DISPLAY or WAYLAND_DISPLAY is set"));
        return std::unexpected(std::string("cannot open display: ") + (wayland ? wayland : display));
    }
    m_setup.emplace(setup);
    m_context = webkit_web_context_get_default();
    // One page of the app's own, never browsed back and forth: no page cache, small resource caches.
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_app_scheme(m_context, setup.assets, setup.content_security_policy, setup.dispatcher);
    if (setup.automation)
        allow_automation(m_context);
    return {};
}

std::expected<void, std::string> GtkShell::create_windows()
{
    auto const& setup = *m_setup;
    // The view holds its own reference; the bridge only needs the manager until it connects.
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    Bridge::install(content.get());
    m_main = create_main_window({ m_context, content.get(), setup.automation });
    if (!m_main || !m_main->view)
        return std::unexpected(std::string("the main window could not be created"));
    install_menu(*m_main);
    keep_view_on_app(m_main->view);
    forward_file_drops(m_main->view);
    watch_page_process(*m_main);
    if (setup.automation)
        attach_automation(*m_main, m_context);

    m_bridge = std::make_unique<Bridge>(content.get(), *m_main, setup.dispatcher,
        ShellCallContext { *m_main, m_restart_requested });
    setup.app.desktop = this;
    // The saved frame goes back before the first show; without an app data folder nothing is kept.
    auto frame_path = files::app_data_path("velk-window.json");
    bool additional = shell::is_additional_window(setup.app.arguments);
    m_frame_state = std::make_unique<shell::WindowState>(
        frame_path ? std::optional(*frame_path) : std::nullopt, additional);
    m_frame = std::make_unique<WindowFrameKeeper>(*m_main, *m_frame_state, additional);
    if (setup.on_setup)
        setup.on_setup();
    webkit_web_view_load_uri(m_main->view, std::string(app_start_url).c_str());
    return {};
}

void GtkShell::run_loop()
{
    int ending = watch_ending_signals();
    if (ending >= 0)
        g_unix_fd_add(ending, G_IO_IN, &GtkShell::on_ending_signal, this);
    gtk_main();
    set_event_sink(nullptr);
}

std::expected<void, std::string> GtkShell::reveal_window()
{
    if (!m_main)
        return std::unexpected(std::string("Velk has no window to show."));
    m_frame->reveal();
    return {};
}

gboolean GtkShell::on_ending_signal(int fd, GIOCondition, gpointer data)
{
    auto& shell = *static_cast<GtkShell*>(data);
    unsigned char number = 0;
    while (::read(fd, &number, 1) > 0) { }
    // The frame first: it is written even if the page never lets the window close.
    shell.save_main_window_geometry();
    close_main_window(*shell.m_main);
    return G_SOURCE_REMOVE;
}

void GtkShell::save_main_window_geometry()
{
    if (m_frame)
        m_frame->save();
}

}
