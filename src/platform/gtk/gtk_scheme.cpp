#include "platform/gtk/gtk_scheme.hpp"

#include "lib/asset_store.hpp"
#include "lib/dispatcher.hpp"
#include "lib/json_depth.hpp"
#include "lib/product.hpp"
#include "platform/gtk/answer_stream.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/gtk_clipboard_image.hpp"
#include "platform/gtk/main_thread.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <libsoup/soup.h>
#include <string_view>

namespace velk::gtk {

namespace {

constexpr char const* scheme = "velk";
constexpr std::string_view host = "app";

// The commands whose bytes go through the scheme, and the method each takes. A POST's body is the call's
// `bytes` argument, or for the writes of an entry's text, the text at `text_into` (a JSON pointer into the
// arguments): megabytes of text then reach the command without being quoted into JSON and parsed back on
// the window's thread. A GET whose command `streams` is answered while the command makes it.
struct ByteCommand {
    std::string_view name;
    std::string_view method;
    std::string_view text_into {};
    bool streams { false };
};
constexpr ByteCommand byte_commands[] {
    { "read_file_bytes", "GET" },
    { "read_note_texts", "GET", {}, true },
    { "write_binary_file", "POST" },
    { "overwrite_image", "POST" },
    { "write_note", "POST", "/content" },
    { "write_note_change", "POST", "/content" },
    { "recreate_note", "POST", "/content" },
    { "write_text_file", "POST", "/content" },
    { "save_recovery_data", "POST", "/value/content" },
    // Not a core command: the shell reads the desktop clipboard's image.
    { "clipboard_image", "GET" },
};
constexpr std::string_view byte_route = "/_bytes/";
// The page's byte client sends this header. A plain load or form post from a frame cannot carry it, and
// a fetch from another origin that sets it must first ask the scheme's leave (a CORS preflight), which it
// never gets; its Origin header gives it away besides.
constexpr char const* byte_header = "X-Velk-Bytes";

struct SchemeState {
    AssetStore const& assets;
    std::string content_security_policy;
    Dispatcher& dispatcher;
};

// Hands `body` to GLib without a copy: an answer can be a file of megabytes.
template<typename Body>
GBytes* bytes_of(Body body)
{
    auto* held = new Body(std::move(body));
    return g_bytes_new_with_free_func(held->data(), held->size(), [](gpointer data) {
        auto* kept = static_cast<Body*>(data);
        bool large = kept->size() >= large_answer_bytes;
        delete kept;
        if (large)
            release_freed_memory_soon();
    }, held);
}

}

namespace {

// Answers with the bytes `stream` gives, `size` of them (-1: not known before the end).
void respond(WebKitURISchemeRequest* request, SchemeState const& state, int status, GObjectPtr<GInputStream> stream, gint64 size,
    std::string_view mime)
{
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), status, soup_status_get_phrase(status));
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

void respond(WebKitURISchemeRequest* request, SchemeState const& state, int status, GBytes* bytes, std::string_view mime)
{
    auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream(answer_stream_new());
    answer_stream_add(stream.get(), bytes);
    g_bytes_unref(bytes);
    respond(request, state, status, std::move(stream), size, mime);
}

void respond(WebKitURISchemeRequest* request, SchemeState const& state, int status, std::string body, std::string_view mime)
{
    respond(request, state, status, bytes_of(std::move(body)), mime);
}

// One byte-route call on its way: the request stays alive until it is answered.
struct ByteCall {
    GObjectPtr<WebKitURISchemeRequest> request;
    SchemeState const& state;
    std::string name;
    nlohmann::json args;
    std::string_view text_into {};
};

void answer_byte_call(std::shared_ptr<ByteCall> call, CommandResult result)
{
    // Commands answer from pool threads; WebKit is touched on the main thread only.
    run_on_main_thread([call = std::move(call), result = std::move(result)]() mutable {
        auto* request = call->request.get();
        if (!result)
            respond(request, call->state, 422, std::move(result).error(), "text/plain");
        else if (result->is_binary())
            respond(request, call->state, 200, bytes_of(std::move(result->get_binary())), "application/octet-stream");
        else
            respond(request, call->state, 200, result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                "application/json");
    });
}

void run_byte_call(std::shared_ptr<ByteCall> call)
{
    auto& dispatcher = call->state.dispatcher;
    auto name = call->name;
    auto args = std::move(call->args);
    // The reply hands the call on rather than keeping it, so the request is let go on the main thread.
    dispatcher.answer_call(std::move(name), std::move(args), [call = std::move(call)](CommandResult result) mutable {
        answer_byte_call(std::move(call), std::move(result));
    });
}

// Runs a call whose command sends its bytes as it makes them: the page's answer starts with the first of them
// and takes the rest as they come, while the command reads on. A call that fails before sending anything is
// answered as a whole; one that fails after ends its answer short, which the page tells by its missing end.
void run_streamed_call(std::shared_ptr<ByteCall> call)
{
    // The pieces come on one of the command's threads and the reply after them, on the same thread; the stream
    // is touched on the main thread only, in the order of the jobs queued there. The call goes to the main
    // thread with the first of those jobs (or with the whole answer), so the request is let go there.
    struct Streaming {
        std::shared_ptr<ByteCall> call;
        GObjectPtr<GInputStream> stream;
        std::string waiting;
        bool started { false };
    };
    auto& dispatcher = call->state.dispatcher;
    auto name = call->name;
    auto args = std::move(call->args);
    auto streaming = std::make_shared<Streaming>(Streaming { std::move(call), GObjectPtr<GInputStream>(answer_stream_new(true)), {}, false });
    auto flush = [streaming] {
        if (!streaming->started) {
            streaming->started = true;
            run_on_main_thread([streaming] {
                auto const owned = std::move(streaming->call);
                respond(owned->request.get(), owned->state, 200, GObjectPtr<GInputStream>::retain(streaming->stream.get()), -1,
                    "application/octet-stream");
            });
        }
        if (streaming->waiting.empty())
            return;
        auto* bytes = bytes_of(std::exchange(streaming->waiting, {}));
        run_on_main_thread([streaming, bytes] {
            answer_stream_add(streaming->stream.get(), bytes);
            g_bytes_unref(bytes);
        });
    };
    // A few large additions rather than one per note: each costs the main thread a turn.
    constexpr std::size_t batch_bytes = std::size_t(256) << 10;
    BytePieces pieces = [streaming, flush](std::string&& piece) {
        if (streaming->waiting.empty())
            streaming->waiting = std::move(piece);
        else
            streaming->waiting += piece;
        if (streaming->waiting.size() >= batch_bytes)
            flush();
        return true;
    };
    dispatcher.answer_call(std::move(name), std::move(args),
        [streaming, flush](CommandResult result) {
            if (!streaming->started && !(result && result->is_null())) {
                answer_byte_call(std::move(streaming->call), std::move(result));
                return;
            }
            flush();
            run_on_main_thread([streaming] { answer_stream_end(streaming->stream.get()); });
            release_freed_memory_soon();
        },
        std::move(pieces));
}

// A POST body on its way in.
struct BodyRead {
    std::shared_ptr<ByteCall> call;
    GObjectPtr<GInputStream> body;
    std::vector<std::uint8_t> bytes;
};

void run_with_bytes(std::unique_ptr<BodyRead> read, GError* error)
{
    if (error) {
        respond(read->call->request.get(), read->call->state, 400,
            fmt::format("Velk could not read the bytes: {}", error->message), "text/plain");
        return;
    }
    auto& call = *read->call;
    if (call.text_into.empty()) {
        call.args["bytes"] = nlohmann::json::binary(std::move(read->bytes));
    } else {
        // The pointer's parent must be an object the address's arguments gave, or none at all.
        auto const pointer = nlohmann::json::json_pointer(std::string(call.text_into));
        auto const& parent = pointer.parent_pointer();
        if (call.args.contains(parent) && !call.args.at(parent).is_object()) {
            respond(call.request.get(), call.state, 400, "Velk could not read the call's arguments.\n", "text/plain");
            return;
        }
        call.args[pointer] = std::string(read->bytes.begin(), read->bytes.end());
        std::vector<std::uint8_t>().swap(read->bytes);
    }
    run_byte_call(std::move(read->call));
}

// Takes what the body holds now in steps of a megabyte; when it has to wait, comes back once more is there.
// WebKit's body stream answers a page's in-memory bytes at once, so a whole image arrives in one turn of
// the main loop instead of the thousands of small reads a splice or an async read makes of it.
gboolean pump_body(std::unique_ptr<BodyRead> read)
{
    constexpr std::size_t step = std::size_t { 1 } << 20;
    auto* stream = G_POLLABLE_INPUT_STREAM(read->body.get());
    for (;;) {
        auto const filled = read->bytes.size();
        if (read->bytes.capacity() - filled < step)
            read->bytes.reserve(std::max(read->bytes.capacity() * 2, filled + step));
        read->bytes.resize(filled + step);
        g_autoptr(GError) error = nullptr;
        auto const got = g_pollable_input_stream_read_nonblocking(stream, read->bytes.data() + filled, step, nullptr, &error);
        read->bytes.resize(filled + static_cast<std::size_t>(std::max<gssize>(got, 0)));
        if (got > 0)
            continue;
        if (got == 0) {
            run_with_bytes(std::move(read), nullptr);
            return G_SOURCE_REMOVE;
        }
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            run_with_bytes(std::move(read), error);
            return G_SOURCE_REMOVE;
        }
        break;
    }
    g_autoptr(GSource) source = g_pollable_input_stream_create_source(stream, nullptr);
    GPollableSourceFunc again = [](GObject*, gpointer data) {
        return pump_body(std::unique_ptr<BodyRead>(static_cast<BodyRead*>(data)));
    };
    g_source_set_callback(source, G_SOURCE_FUNC(again), read.release(), nullptr);
    g_source_attach(source, nullptr);
    return G_SOURCE_REMOVE;
}

// Reads a POST's whole body, then runs the call with it as the `bytes` argument.
void run_with_body(std::shared_ptr<ByteCall> call)
{
    auto* request = call->request.get();
    auto read = std::make_unique<BodyRead>(BodyRead { std::move(call), GObjectPtr<GInputStream>(webkit_uri_scheme_request_get_http_body(request)), {} });
    if (!read->body) {
        run_with_bytes(std::move(read), nullptr);
        return;
    }
    if (G_IS_POLLABLE_INPUT_STREAM(read->body.get()) && g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(read->body.get()))) {
        pump_body(std::move(read));
        return;
    }
    auto* sink = g_memory_output_stream_new_resizable();
    auto* stream = read->body.get();
    g_output_stream_splice_async(sink, stream,
        static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<BodyRead> owned(static_cast<BodyRead*>(data));
            GObjectPtr<GOutputStream> memory(G_OUTPUT_STREAM(source));
            g_autoptr(GError) error = nullptr;
            if (g_output_stream_splice_finish(memory.get(), result, &error) >= 0) {
                auto const* start = static_cast<std::uint8_t const*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(memory.get())));
                owned->bytes.assign(start, start + g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(memory.get())));
            }
            run_with_bytes(std::move(owned), error);
        },
        read.release());
}

// Whether the request comes from the app's own page: it carries the byte client's header, and no origin
// but the app's (a same-origin GET carries none).
bool from_app_page(WebKitURISchemeRequest* request)
{
    auto* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!headers || !soup_message_headers_get_one(headers, byte_header))
        return false;
    char const* origin = soup_message_headers_get_one(headers, "Origin");
    return !origin || std::string_view(origin) == app_origin;
}

// Answers the clipboard's image as its own bytes and type, or 204 when it holds text or no image.
void answer_clipboard_image(WebKitURISchemeRequest* request, SchemeState const& state)
{
    // Held until the clipboard answers; the callback takes the reference back.
    auto* held = static_cast<WebKitURISchemeRequest*>(g_object_ref(request));
    read_clipboard_image([held, &state](std::optional<ClipboardImage> image) {
        GObjectPtr<WebKitURISchemeRequest> owned(held);
        if (!image)
            respond(owned.get(), state, 204, std::string(), "application/octet-stream");
        else
            respond(owned.get(), state, 200, bytes_of(std::move(image->bytes)), image->mime_type);
    });
}

void handle_byte_request(WebKitURISchemeRequest* request, SchemeState const& state, GUri* uri, std::string_view name)
{
    auto const* command = std::ranges::find(byte_commands, name, &ByteCommand::name);
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    if (command == std::end(byte_commands)) {
        respond(request, state, 404, "Not found.\n", "text/plain");
        return;
    }
    if (!from_app_page(request)) {
        respond(request, state, 403, "Only Velk's own page can run this.\n", "text/plain");
        return;
    }
    if (!method || command->method != method) {
        respond(request, state, 405, fmt::format("{} takes {}.\n", name, command->method), "text/plain");
        return;
    }
    if (name == "clipboard_image")
        return answer_clipboard_image(request, state);
    nlohmann::json args = nlohmann::json::object();
    if (char const* query = g_uri_get_query(uri)) {
        g_autoptr(GHashTable) params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
        auto const* text = params ? static_cast<char const*>(g_hash_table_lookup(params, "args")) : nullptr;
        if (text) {
            auto parsed = parse_json_within(text, max_json_depth + 1);
            if (!parsed || !parsed->is_object()) {
                respond(request, state, 400, "Velk could not read the call's arguments.\n", "text/plain");
                return;
            }
            args = std::move(*parsed);
        }
    }
    // Bytes come only as the body.
    args.erase("bytes");
    auto call = std::make_shared<ByteCall>(ByteCall {
        GObjectPtr<WebKitURISchemeRequest>::retain(request), state, std::string(name),
        std::move(args), command->text_into });
    if (command->method == "POST")
        run_with_body(std::move(call));
    else if (command->streams)
        run_streamed_call(std::move(call));
    else
        run_byte_call(std::move(call));
}

void handle_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& state = *static_cast<SchemeState const*>(data);
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    if (!uri || !g_uri_get_host(uri) || g_uri_get_host(uri) != host || g_uri_get_port(uri) != -1) {
        respond(request, state, 404, "Not found.\n", "text/plain");
        return;
    }
    std::string_view path = g_uri_get_path(uri);
    if (path.starts_with(byte_route)) {
        handle_byte_request(request, state, uri, path.substr(byte_route.size()));
        return;
    }
    auto asset = state.assets.load(path);
    if (!asset) {
        respond(request, state, 404, asset.error() + "\n", "text/plain");
        return;
    }
    respond(request, state, 200, std::move(asset->bytes), asset->mime_type);
}

}

void register_app_scheme(WebKitWebContext* context, AssetStore const& assets, std::string content_security_policy,
    Dispatcher& dispatcher)
{
    // Lives as long as the context, which lives as long as the process.
    auto* state = new SchemeState { assets, std::move(content_security_policy), dispatcher };
    webkit_web_context_register_uri_scheme(context, scheme, handle_request, state, [](gpointer data) {
        delete static_cast<SchemeState*>(data);
    });
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}
