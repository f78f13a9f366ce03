#include "platform/gtk/gtk_drops.hpp"

#include "lib/events.hpp"
#include "text/utf8_text.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velk::gtk {

namespace {

// WebKit fetches the dragged data while the pointer moves over the view; by the drop it has it already, so
// the files are taken from the last delivery of the same drag.
struct PendingDrop {
    GdkDragContext* context = nullptr;
    std::vector<std::string> paths;
};

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint, gpointer user)
{
    auto& pending = *static_cast<PendingDrop*>(user);
    g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
    if (!uris)
        return;
    pending.context = context;
    pending.paths.clear();
    for (auto* uri = uris; *uri; ++uri) {
        // Only local files: other addresses are links, not files.
        g_autofree char* file = g_filename_from_uri(*uri, nullptr, nullptr);
        if (file)
            pending.paths.push_back(text::lossy_utf8(file));
    }
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer user)
{
    auto& pending = *static_cast<PendingDrop*>(user);
    if (pending.context == context && !pending.paths.empty())
        emit_event("files-dropped", { { "paths", pending.paths }, { "x", x }, { "y", y } });
    pending = {};
    // WebKit still handles the drop: the page hears its own drop event and keeps the default away.
    return FALSE;
}

}

void forward_file_drops(WebKitWebView* view)
{
    // Lives as long as the view: the process's one main view.
    auto* pending = new PendingDrop;
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), pending);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), pending);
}

}
