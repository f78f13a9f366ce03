#include "platform/gtk/gtk_page_restart.hpp"

#include "lib/product.hpp"

#include <optional>

namespace velk::gtk {

namespace {

// A page that dies this soon after the last one is not loaded again without asking: it may die at every load.
constexpr gint64 again_within_us = 60 * G_USEC_PER_SEC;

constexpr int load_again_response = 1;

// One main window per process, so one page life.
struct PageLife {
    nlohmann::json session;
    nlohmann::json lost;
    std::optional<gint64> last_end;
};

PageLife& life()
{
    static PageLife state;
    return state;
}

void load_again(MainWindow& main)
{
    webkit_web_view_load_uri(main.view, std::string(app_start_url).c_str());
}

// Says the page died again, and lets the user load it once more or close the window. Not modal: a modal
// dialog would hold back the window's own close.
void ask_after_second_end(MainWindow& main)
{
    auto* dialog = gtk_message_dialog_new(main.window, GTK_DIALOG_DESTROY_WITH_PARENT,
        GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "Velk's window stopped working again");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
        "The page of this window stopped twice within a minute, so Velk has not loaded it again. Unsaved text "
        "that Velk had copied is offered for recovery when the page loads. Load it again, or close the window "
        "and start Velk again.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Close Window", GTK_RESPONSE_CLOSE, "_Load Again", load_again_response,
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), load_again_response);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
        auto& window = *static_cast<MainWindow*>(data);
        gtk_widget_destroy(GTK_WIDGET(shown));
        if (window.destroyed)
            return;
        if (response == load_again_response)
            load_again(window);
        else if (response == GTK_RESPONSE_CLOSE)
            close_main_window_saved(window);
    }), &main);
    gtk_widget_show(dialog);
}

void on_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto& main = *static_cast<MainWindow*>(data);
    if (main.destroyed)
        return;
    g_warning("velk: the page's process ended (%s)",
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it used too much memory" : "it crashed or was killed");
    // Nothing is left to save text or to answer a close: a close that waits for the page goes through now,
    // and later ones are not held until the page asks again.
    main.close_guarded = false;
    if (main.close_timer) {
        close_main_window_saved(main);
        return;
    }
    // The title bar the page drew is gone with it; the system's gives the window its close button back until
    // the page sets it up again.
    gtk_window_set_decorated(main.window, TRUE);
    auto& page = life();
    page.lost = page.session;
    auto now = g_get_monotonic_time();
    bool again = page.last_end && now - *page.last_end < again_within_us;
    page.last_end = now;
    if (again)
        ask_after_second_end(main);
    else
        load_again(main);
}

}

void watch_page_process(MainWindow& main)
{
    g_signal_connect(main.view, "web-process-terminated", G_CALLBACK(on_page_ended), &main);
}

bool handle_page_call(MainWindow& main, std::string const& name, nlohmann::json const& args, ReplyFn& reply)
{
    auto& page = life();
    if (name == "page.keepSession") {
        auto session = args.is_object() ? args.find("session") : args.end();
        page.session = session == args.end() ? nlohmann::json() : *session;
        reply(nullptr);
    } else if (name == "page.lostSession") {
        reply(std::exchange(page.lost, nlohmann::json()));
    } else if (name == "window.cancelClose") {
        if (main.close_timer) {
            g_source_remove(main.close_timer);
            main.close_timer = 0;
        }
        reply(nullptr);
    } else {
        return false;
    }
    return true;
}

}
