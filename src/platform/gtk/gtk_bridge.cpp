#include "platform/gtk/gtk_bridge.hpp"

#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/product.hpp"
#include "platform/gtk/bridge_message.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/main_thread.hpp"

#include <fmt/format.h>

namespace velk::gtk {

namespace {

constexpr char const* handler_name = "velk";
constexpr char const* world_name = "velk-bridge";

// Runs in the isolated world, where the page's scripts cannot reach the handler or change what this
// script captured. It forwards only what the app's own window posted, as text. A same-origin frame
// (srcdoc, blob) could dispatch a made-up MessageEvent on this window claiming any source and origin;
// only a real postMessage is trusted.
constexpr char const* relay_source = R"js((() => {
  'use strict';
  const appOrigin = %s;
  if (window.location.origin !== appOrigin) return;
  const handler = window.webkit.messageHandlers.velk;
  window.addEventListener('message', (event) => {
    if (!event.isTrusted || event.source !== window || event.origin !== appOrigin) return;
    const data = event.data;
    if (data === null || typeof data !== 'object' || data.velk !== 'call' || typeof data.text !== 'string') return;
    handler.postMessage(data.text);
  });
})();
)js";

// Called in the page's main world with the text as an argument, so nothing needs escaping.
constexpr char const* receive_source = "if (typeof window.__velkReceive === 'function') window.__velkReceive(text);";

}

void Bridge::install(WebKitUserContentManager* content)
{
    webkit_user_content_manager_register_script_message_handler_in_world(content, handler_name, world_name);
    auto origin = nlohmann::json(std::string(app_origin)).dump();
    g_autofree char* source = g_strdup_printf(relay_source, origin.c_str());
    auto pattern = fmt::format("{}/*", app_origin);
    char const* const allowed[] = { pattern.c_str(), nullptr };
    auto* script = webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world_name, allowed, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

Bridge::Bridge(WebKitUserContentManager* content, MainWindow& main, Dispatcher& dispatcher, ShellCallContext shell)
    : m_main(main)
    , m_dispatcher(dispatcher)
    , m_shell(shell)
{
    auto signal = fmt::format("script-message-received::{}", handler_name);
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this);
    g_signal_connect(main.view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        static_cast<Bridge*>(self)->m_view_gone = true;
    }), this);
    g_signal_connect(main.view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
        ++static_cast<Bridge*>(self)->m_page;
    }), this);
    set_event_sink([this](std::string_view name, std::string const& payload) { send(encode_event(name, payload)); });
}

void Bridge::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    auto* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value))
        return;
    g_autofree char* text = jsc_value_to_string(value);
    static_cast<Bridge*>(self)->receive(text);
}

void Bridge::receive(std::string const& text)
{
    auto parsed = parse_bridge_call(text);
    if (auto* bad = std::get_if<BadCall>(&parsed)) {
        if (bad->id.is_null())
            g_warning("velk: dropped a bridge message: %s", bad->error.c_str());
        else
            deliver(encode_reply(bad->id, std::unexpected(bad->error)));
        return;
    }
    auto& call = std::get<BridgeCall>(parsed);
    // Async commands answer from pool threads: the answer crosses to the main thread before WebKit sees it.
    ReplyFn reply = [this, id = call.id, page = m_page](CommandResult result) {
        answer(encode_reply(id, std::move(result)), page);
    };
    if (call.shell)
        handle_shell_call(m_shell, call.name, call.args, std::move(reply));
    else
        m_dispatcher.answer_call(std::move(call.name), std::move(call.args), std::move(reply));
}

void Bridge::send(std::string text)
{
    run_on_main_thread([this, text = std::move(text)] { deliver(text); });
}

void Bridge::answer(std::string text, unsigned page)
{
    run_on_main_thread([this, page, text = std::move(text)] {
        if (page == m_page)
            deliver(text);
    });
}

void Bridge::deliver(std::string const& text)
{
    if (m_view_gone)
        return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "text", g_variant_new_string(text.c_str()));
    // Held by us, not handed over floating: WebKit never drops a floating argument, and every answer it
    // was given (its text and its serialised copy, tens of megabytes for the notes' texts) stayed in memory.
    g_autoptr(GVariant) held = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(m_main.view, receive_source, -1, held, nullptr, "velk://app/bridge",
        nullptr, nullptr, nullptr);
    if (text.size() >= large_answer_bytes)
        release_freed_memory_soon();
}

}
