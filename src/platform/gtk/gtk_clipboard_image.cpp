#include "platform/gtk/gtk_clipboard_image.hpp"

#include "platform/gtk/clipboard_image_type.hpp"

#include <gtk/gtk.h>
#include <memory>

namespace velk::gtk {

namespace {

using Done = std::function<void(std::optional<ClipboardImage>)>;

void take_decoded(GtkClipboard* clipboard, Done done)
{
    // Only for an image offered in no encoded type (a bitmap, say): decode it and encode it as PNG.
    gtk_clipboard_request_image(clipboard, +[](GtkClipboard*, GdkPixbuf* image, gpointer data) {
        std::unique_ptr<Done> finish(static_cast<Done*>(data));
        gchar* buffer = nullptr;
        gsize size = 0;
        if (!image || !gdk_pixbuf_save_to_buffer(image, &buffer, &size, "png", nullptr, nullptr)) {
            (*finish)(std::nullopt);
            return;
        }
        auto const* start = reinterpret_cast<std::uint8_t const*>(buffer);
        ClipboardImage found { "image/png", std::vector<std::uint8_t>(start, start + size) };
        g_free(buffer);
        (*finish)(std::move(found));
    }, new Done(std::move(done)));
}

// Asks for the clipboard's bytes as `type`, as they are offered.
void take_encoded(GtkClipboard* clipboard, std::string const& type, Done done)
{
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(type.c_str(), FALSE),
        +[](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
            std::unique_ptr<Done> finish(static_cast<Done*>(data));
            gint length = selection ? gtk_selection_data_get_length(selection) : -1;
            if (length <= 0) {
                (*finish)(std::nullopt);
                return;
            }
            g_autofree gchar* mime = gdk_atom_name(gtk_selection_data_get_target(selection));
            auto const* start = gtk_selection_data_get_data(selection);
            (*finish)(ClipboardImage { mime ? mime : "image/png", std::vector<std::uint8_t>(start, start + length) });
        },
        new Done(std::move(done)));
}

// Runs `job` on a later turn of the main loop.
void on_next_turn(std::function<void()> job)
{
    g_idle_add_once(+[](gpointer data) {
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
        (*owned)();
    }, new std::function<void()>(std::move(job)));
}

}

void read_clipboard_image(Done done)
{
    auto* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_request_targets(clipboard, +[](GtkClipboard* board, GdkAtom* atoms, gint count, gpointer data) {
        auto finish = std::move(*std::unique_ptr<Done>(static_cast<Done*>(data)));
        std::vector<std::string> targets;
        for (gint i = 0; atoms && i < count; ++i) {
            g_autofree gchar* name = gdk_atom_name(atoms[i]);
            targets.emplace_back(name ? name : "");
        }
        auto type = encoded_image_type(targets);
        // The bytes are asked for on a later turn: asked for from inside this answer, a large image (sent in
        // pieces) arrives cut short or not at all once the process has taken one large transfer before.
        if (type) {
            // The offered bytes themselves: no decoding, no encoding.
            on_next_turn([board, type = *type, finish = std::move(finish)]() mutable { take_encoded(board, type, std::move(finish)); });
        } else if (atoms && count > 0 && !offers_text(targets) && gtk_targets_include_image(atoms, count, FALSE)) {
            on_next_turn([board, finish = std::move(finish)]() mutable { take_decoded(board, std::move(finish)); });
        } else {
            finish(std::nullopt);
        }
    }, new Done(std::move(done)));
}

}
