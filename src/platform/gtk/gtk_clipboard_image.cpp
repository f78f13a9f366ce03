#include "platform/gtk/gtk_clipboard_image.hpp"

#include "platform/gtk/clipboard_image_type.hpp"

#include <gtk/gtk.h>
#include <memory>

namespace velk::gtk {

namespace {

using Done = std::function<void(std::optional<ClipboardImage>)>;

void take_decoded(GtkClipboard* clipboard, std::unique_ptr<Done> done)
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
    }, done.release());
}

}

void read_clipboard_image(Done done)
{
    auto* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_request_targets(clipboard, +[](GtkClipboard* board, GdkAtom* atoms, gint count, gpointer data) {
        std::unique_ptr<Done> finish(static_cast<Done*>(data));
        std::vector<std::string> targets;
        for (gint i = 0; atoms && i < count; ++i) {
            g_autofree gchar* name = gdk_atom_name(atoms[i]);
            targets.emplace_back(name ? name : "");
        }
        auto type = encoded_image_type(targets);
        if (!type) {
            if (atoms && count > 0 && !offers_text(targets) && gtk_targets_include_image(atoms, count, FALSE))
                take_decoded(board, std::move(finish));
            else
                (*finish)(std::nullopt);
            return;
        }
        // The offered bytes themselves: no decoding, no encoding.
        gtk_clipboard_request_contents(board, gdk_atom_intern(type->c_str(), FALSE),
            +[](GtkClipboard*, GtkSelectionData* selection, gpointer inner) {
                std::unique_ptr<Done> answer(static_cast<Done*>(inner));
                gint length = selection ? gtk_selection_data_get_length(selection) : -1;
                if (length <= 0) {
                    (*answer)(std::nullopt);
                    return;
                }
                g_autofree gchar* mime = gdk_atom_name(gtk_selection_data_get_target(selection));
                auto const* start = gtk_selection_data_get_data(selection);
                (*answer)(ClipboardImage { mime ? mime : "image/png", std::vector<std::uint8_t>(start, start + length) });
            },
            finish.release());
    }, new Done(std::move(done)));
}

}
