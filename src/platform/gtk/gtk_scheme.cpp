#include "platform/gtk/gtk_scheme.hpp"

#include "lib/asset_store.hpp"
#include "lib/product.hpp"
#include "platform/gtk/glib_ptr.hpp"

#include <fmt/format.h>
#include <libsoup/soup.h>
#include <string_view>

namespace velk::gtk {

namespace {

constexpr char const* scheme = "velk";
constexpr std::string_view host = "app";

struct SchemeState {
    AssetStore const& assets;
    std::string content_security_policy;
};

void respond(WebKitURISchemeRequest* request, SchemeState const& state, int status, std::string body, std::string_view mime)
{
    auto size = static_cast<gint64>(body.size());
    auto* bytes = g_bytes_new_take(g_memdup2(body.data(), body.size()), body.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), status, status == 200 ? "OK" : "Not Found");
    // Text assets are UTF-8 as Vite writes them; saying so keeps WebKit from guessing.
    auto content_type = mime.starts_with("text/") || mime == "application/json" || mime == "image/svg+xml"
        ? fmt::format("{}; charset=utf-8", mime)
        : std::string(mime);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The headers given here replace the response's own, the content type among them: without it, nosniff makes
    // WebKit drop the stylesheet.
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", state.content_security_policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void handle_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& state = *static_cast<SchemeState const*>(data);
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (!uri || !g_uri_get_host(uri) || g_uri_get_host(uri) != host || g_uri_get_port(uri) != -1) {
        respond(request, state, 404, "Not found.\n", "text/plain");
        return;
    }
    auto asset = state.assets.load(g_uri_get_path(uri));
    if (!asset) {
        respond(request, state, 404, asset.error() + "\n", "text/plain");
        return;
    }
    respond(request, state, 200, std::move(asset->bytes), asset->mime_type);
}

}

void register_app_scheme(WebKitWebContext* context, AssetStore const& assets, std::string content_security_policy)
{
    // Lives as long as the context, which lives as long as the process.
    auto* state = new SchemeState { assets, std::move(content_security_policy) };
    webkit_web_context_register_uri_scheme(context, scheme, handle_request, state, [](gpointer data) {
        delete static_cast<SchemeState*>(data);
    });
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}
