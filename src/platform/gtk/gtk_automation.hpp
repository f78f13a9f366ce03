#pragma once

#include "platform/gtk/gtk_window.hpp"

namespace velk::gtk {

// Lets WebKitWebDriver drive the main window (only with --automation): every browsing context the
// driver asks for is the main view, and the driver closing it closes the window. Must be called before
// the view exists, on the context the view will use.
void allow_automation(WebKitWebContext* context);

// Connects the main view once it exists.
void attach_automation(MainWindow& main, WebKitWebContext* context);

}
