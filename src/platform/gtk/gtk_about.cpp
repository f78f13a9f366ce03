/*
 * Fills GTK's stock about dialog from the product constants.
 */
#include "platform/gtk/gtk_about.hpp"

#include "lib/product.hpp"

#include <fmt/format.h>
#include <string>

namespace velk::gtk {

void show_about(GtkWindow* parent)
{
    // The dialog call takes C strings, so these locals supply null-terminated text and must live
    // until it returns.
    auto name = std::string(product_name);
    auto version = std::string(product_version);
    auto comments = fmt::format("{}\n{}", product_comment, product_website);
    gtk_show_about_dialog(parent,
        "program-name", name.c_str(),
        "version", version.c_str(),
        "comments", comments.c_str(),
        "modal", TRUE,
        "destroy-with-parent", TRUE,
        nullptr);
}

}
