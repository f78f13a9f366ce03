/*
 * Answers WebKit's automation signals with the window that already exists: a starting session is
 * given the product's name and version, and its requests for a view return the main one. The
 * handlers keep a raw pointer to `main`, which must outlive them.
 */
#include "platform/gtk/gtk_automation.hpp"

#include "lib/product.hpp"

#include <cstdio>
#include <string>

namespace velk::gtk {

namespace {

WebKitWebView* hand_out_main_view(WebKitAutomationSession*, gpointer main)
{
    return static_cast<MainWindow*>(main)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer main)
{
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(product_name).c_str());
    // Parts missing from the version text stay 0: "1.4" gives 1, 4, 0.
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(std::string(product_version).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    // Drops our own reference from webkit_application_info_new().
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_out_main_view), main);
}

}

void allow_automation(WebKitWebContext* context)
{
    webkit_web_context_set_automation_allowed(context, TRUE);
}

void attach_automation(MainWindow& main, WebKitWebContext* context)
{
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &main);
    g_signal_connect(main.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
        close_main_window(*static_cast<MainWindow*>(data));
    }), &main);
}

}
