#include "platform/gtk/gtk_navigation.hpp"

#include "lib/product.hpp"

#include <string>
#include <string_view>

namespace velk::gtk {

namespace {

bool is_web(std::string_view uri) { return uri.starts_with("http://") || uri.starts_with("https://"); }

bool is_app(std::string_view uri)
{
    return uri.starts_with(app_origin) && uri.size() > app_origin.size() && uri[app_origin.size()] == '/';
}

// Addresses a frame inside the page may load. This stage cannot tell a frame from the main frame, and
// about: documents bring no response to refuse later, so about:blank and about:srcdoc are left out: either
// would empty the main view and cut the bridge. A frame's first empty document needs no navigation. Left
// out too are blob: and data: documents: like srcdoc ones they could share the page's origin and reach
// the bridge through it, so the page never holds a frame of its own origin.
bool frame_may_load(std::string_view uri)
{
    return is_app(uri) || is_web(uri);
}

void open_in_browser(std::string const& uri)
{
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        g_warning("velk: could not open %s in the browser: %s", uri.c_str(), error->message);
}

std::string request_uri(WebKitURIRequest* request)
{
    char const* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

gboolean decide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto uri = request_uri(webkit_navigation_action_get_request(action));
        webkit_policy_decision_ignore(decision);
        if (is_web(uri))
            open_in_browser(uri);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // This stage cannot tell the main frame from a subframe; the response stage below can.
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (frame_may_load(request_uri(webkit_navigation_action_get_request(action))))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        auto uri = request_uri(webkit_response_policy_decision_get_request(response));
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response) || is_app(uri)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        if (is_web(uri))
            open_in_browser(uri);
        return TRUE;
    }
    }
    return FALSE;
}

}

void keep_view_on_app(WebKitWebView* view)
{
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide), nullptr);
}

}
