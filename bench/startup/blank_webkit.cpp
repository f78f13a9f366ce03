// The start-up benchmark's baseline: the least a WebKitGTK window can do to show a page from a custom
// scheme. Like velk it builds its window hidden, shows it once the page is ready (here: loaded), and
// with VELK_BENCH_FIRST_PAINT=1 prints "first-paint <microseconds since the epoch>" after the first
// frame the shown window paints.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr char page[] = "<!doctype html><html><body style=\"margin:0;background:#141414\"></body></html>";

void serve(WebKitURISchemeRequest* request, gpointer)
{
    auto* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
    g_object_unref(stream);
}

void on_after_paint(GdkFrameClock* clock, gpointer)
{
    std::printf("first-paint %lld\n", static_cast<long long>(g_get_real_time()));
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), window);
    gtk_widget_show(GTK_WIDGET(window));
    char const* wanted = std::getenv("VELK_BENCH_FIRST_PAINT");
    if (wanted && std::strcmp(wanted, "1") == 0) {
        auto* clock = gdk_window_get_frame_clock(gtk_widget_get_window(GTK_WIDGET(window)));
        g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
    }
    gtk_window_present(GTK_WINDOW(window));
}

}

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("blank-webkit: cannot open display\n", stderr);
        return 1;
    }
    auto* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "blank", serve, nullptr, nullptr);

    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
    auto* view = webkit_web_view_new();
    GdkRGBA background { 0x14 / 255.0, 0x14 / 255.0, 0x14 / 255.0, 1.0 };
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &background);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "blank://page/index.html");
    gtk_main();
    return 0;
}
