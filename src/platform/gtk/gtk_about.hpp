#pragma once

#include <gtk/gtk.h>

namespace velk::gtk {

// The About panel: product name, version, and the product's one-line description with its website.
void show_about(GtkWindow* parent);

}
