#include "platform/gtk/gtk_window.hpp"

#include "lib/events.hpp"
#include "lib/product.hpp"
#include "platform/gtk/first_paint.hpp"
#include "platform/gtk/glib_ptr.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <fmt/format.h>
#include <string>

namespace velk::gtk {

namespace {

// The page writes unsaved text before the window goes: it hears "close-requested" and answers with
// "window.closeSaved" within 5 s; a page that never answers is closed after a little more.
constexpr guint close_wait_ms = 6000;

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& main = *static_cast<MainWindow*>(data);
    if (!main.close_guarded || main.close_saved)
        return FALSE;
    if (!main.close_timer) {
        emit_event("close-requested", nullptr);
        main.close_timer = g_timeout_add(close_wait_ms, +[](gpointer window) -> gboolean {
            auto& waiting = *static_cast<MainWindow*>(window);
            waiting.close_timer = 0;
            close_main_window_saved(waiting);
            return G_SOURCE_REMOVE;
        }, data);
    }
    return TRUE;
}

WebKitSettings* view_settings()
{
    auto* settings = webkit_settings_new();
    // The page reaches files only through the core's commands.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    char const* devtools = std::getenv("VELK_DEVTOOLS");
    webkit_settings_set_enable_developer_extras(settings, devtools && std::string_view(devtools) == "1");
    // Idle callbacks let the editor's background parse of a long note work in short slices between keys
    // rather than in long ones on a timer.
    auto* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        auto* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) == "RequestIdleCallback")
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
    return settings;
}

// The page sees a key first, as it would in a browser; only a key it passes on reaches the menu's
// accelerators. WebKit answers asynchronously: it claims every key, and sends back the ones the page
// did not handle, which then arrive here a second time and fall through to the accelerators.
gboolean on_key_press(GtkWindow* window, GdkEventKey* event, gpointer)
{
    if (gtk_window_propagate_key_event(window, event))
        return TRUE;
    gtk_window_activate_key(window, event);
    // Never fall to GTK's own handler: it would hand the key to the view again.
    return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto& main = *static_cast<MainWindow*>(data);
    main.last_button = event->button;
    main.last_root_x = static_cast<gint>(event->x_root);
    main.last_root_y = static_cast<gint>(event->y_root);
    main.last_press_time = event->time;
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    static_cast<MainWindow*>(data)->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

}

MainWindow* create_main_window(MainWindowOptions const& options)
{
    WindowLayout const layout;
    // Lives until the process ends: signal handlers and the bridge hold it.
    auto* main = new MainWindow;

    GObjectPtr<WebKitSettings> settings(view_settings());
    main->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", options.context,
        "user-content-manager", options.content,
        "settings", settings.get(),
        "is-controlled-by-automation", options.automation ? TRUE : FALSE,
        nullptr));

    main->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(main->window), "velk-main");
    gtk_window_set_title(main->window, std::string(layout.title).c_str());
    gtk_window_set_default_size(main->window, layout.width, layout.height);
    GdkGeometry hints {};
    hints.min_width = layout.min_width;
    hints.min_height = layout.min_height;
    gtk_window_set_geometry_hints(main->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    set_background(*main, layout.background);

    gtk_container_add(GTK_CONTAINER(main->window), GTK_WIDGET(main->view));
    gtk_widget_show(GTK_WIDGET(main->view));

    // Connected before any other close handler, so that a close held for the page records nothing yet.
    g_signal_connect(main->window, "delete-event", G_CALLBACK(on_delete), main);
    g_signal_connect(main->window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    g_signal_connect(main->view, "button-press-event", G_CALLBACK(on_button_press), main);
    g_signal_connect(main->window, "window-state-event", G_CALLBACK(on_window_state), main);
    g_signal_connect(main->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        static_cast<MainWindow*>(data)->destroyed = true;
        gtk_main_quit();
    }), main);
    return main;
}

void reveal_main_window(MainWindow& main)
{
    if (first_paint_wanted())
        report_first_paint(GTK_WIDGET(main.window));
    gtk_widget_show(GTK_WIDGET(main.window));
    gtk_window_present(main.window);
    gtk_widget_grab_focus(GTK_WIDGET(main.view));
}

void close_main_window_saved(MainWindow& main)
{
    main.close_saved = true;
    if (main.close_timer) {
        g_source_remove(main.close_timer);
        main.close_timer = 0;
    }
    close_main_window(main);
}

void close_main_window(MainWindow& main)
{
    if (main.destroyed)
        return;
    // gtk_window_close() does nothing to a window that was never realized.
    if (gtk_widget_get_realized(GTK_WIDGET(main.window)))
        gtk_window_close(main.window);
    else
        gtk_widget_destroy(GTK_WIDGET(main.window));
}

bool set_background(MainWindow& main, std::string_view color)
{
    GdkRGBA rgba;
    if (!gdk_rgba_parse(&rgba, std::string(color).c_str()))
        return false;
    rgba.alpha = 1.0;
    webkit_web_view_set_background_color(main.view, &rgba);

    // One provider per window, replaced on each change.
    auto* context = gtk_widget_get_style_context(GTK_WIDGET(main.window));
    auto* provider = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(main.window), "velk-background"));
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(main.window), "velk-background", provider, g_object_unref);
    }
    g_autofree char* css_color = gdk_rgba_to_string(&rgba);
    auto css = fmt::format("#velk-main {{ background-color: {}; }}", css_color);
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    return true;
}

}
