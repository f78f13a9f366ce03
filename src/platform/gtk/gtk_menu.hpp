#pragma once

#include "platform/gtk/gtk_window.hpp"

namespace velk::gtk {

// The application menu: Velk (About, Hide, Quit), File, Edit, View and Window, with their usual
// accelerators. It takes no room in the window (the page draws the whole content area): F10 opens it
// as a popup, and its accelerators work while it is closed.
// Every item acts natively; none reaches the core or the page.
void install_menu(MainWindow& main);

}
