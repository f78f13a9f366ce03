/*
 * Builds the application menu from constant tables and hangs it on the main window as a popup.
 * Each table row gives a label, a shortcut and a function; `submenu` turns a table into menu
 * entries, and `install_menu` joins the five results under one menu. A click and a shortcut both
 * end in the entry's "activate" signal, which calls the row's function with the `MainWindow`. One
 * accelerator group is shared by the window, the menu and its submenus. Entries and the F10
 * closure keep the address of the `MainWindow`, so it must outlive them.
 */
#include "platform/gtk/gtk_menu.hpp"

#include "platform/gtk/gtk_about.hpp"

#include <span>

namespace velk::gtk {

namespace {

// A plain function pointer, so the lambdas in the tables can capture nothing and get the window as
// their argument.
struct Item {
    char const* label; // nullptr: a separator
    char const* accelerator;
    void (*act)(MainWindow&);
};

void edit(MainWindow& main, char const* command) { webkit_web_view_execute_editing_command(main.view, command); }

void toggle_fullscreen(MainWindow& main)
{
    // GTK only passes the request to the window manager, so the flag is read here and not flipped.
    if (main.fullscreen)
        gtk_window_unfullscreen(main.window);
    else
        gtk_window_fullscreen(main.window);
}

void toggle_zoom(MainWindow& main)
{
    if (gtk_window_is_maximized(main.window))
        gtk_window_unmaximize(main.window);
    else
        gtk_window_maximize(main.window);
}

constexpr Item app_items[] {
    { "About Velk", nullptr, [](MainWindow& main) { show_about(main.window); } },
    { nullptr, nullptr, nullptr },
    // There is no hidden-application state on Linux desktops; minimizing is the nearest.
    { "Hide", "<Primary>h", [](MainWindow& main) { gtk_window_iconify(main.window); } },
    { nullptr, nullptr, nullptr },
    { "Quit Velk", "<Primary>q", close_main_window },
};
constexpr Item file_items[] {
    { "Close Window", "<Primary>w", close_main_window },
};
constexpr Item edit_items[] {
    { "Undo", "<Primary>z", [](MainWindow& main) { edit(main, WEBKIT_EDITING_COMMAND_UNDO); } },
    { "Redo", "<Primary><Shift>z", [](MainWindow& main) { edit(main, WEBKIT_EDITING_COMMAND_REDO); } },
    { nullptr, nullptr, nullptr },
    { "Cut", "<Primary>x", [](MainWindow& main) { edit(main, WEBKIT_EDITING_COMMAND_CUT); } },
    { "Copy", "<Primary>c", [](MainWindow& main) { edit(main, WEBKIT_EDITING_COMMAND_COPY); } },
    { "Paste", "<Primary>v", [](MainWindow& main) { edit(main, WEBKIT_EDITING_COMMAND_PASTE); } },
    { "Select All", "<Primary>a", [](MainWindow& main) { edit(main, WEBKIT_EDITING_COMMAND_SELECT_ALL); } },
};
constexpr Item view_items[] {
    { "Fullscreen", "F11", toggle_fullscreen },
};
constexpr Item window_items[] {
    { "Minimize", "<Primary>m", [](MainWindow& main) { gtk_window_iconify(main.window); } },
    { "Zoom", nullptr, toggle_zoom },
    { nullptr, nullptr, nullptr },
    // Ctrl+W already belongs to File's Close Window.
    { "Close Window", nullptr, close_main_window },
};

// Returns the head entry still floating; appending it to a menu shell takes ownership.
GtkWidget* submenu(MainWindow& main, GtkAccelGroup* accelerators, char const* title, std::span<Item const> items)
{
    auto* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    for (auto const& item : items) {
        if (!item.label) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
            continue;
        }
        auto* entry = gtk_menu_item_new_with_label(item.label);
        if (item.accelerator) {
            guint key;
            GdkModifierType modifiers;
            gtk_accelerator_parse(item.accelerator, &key, &modifiers);
            // For example, "<Primary><Shift>z" parses to the key z with Control and Shift. The
            // visible flag prints the shortcut beside the label.
            gtk_widget_add_accelerator(entry, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
        }
        // The signal's data slot already carries `main`, so the function travels on the entry
        // itself, under the same key the handler reads.
        g_object_set_data(G_OBJECT(entry), "velk-act", reinterpret_cast<gpointer>(item.act));
        g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer data) {
            auto act = reinterpret_cast<void (*)(MainWindow&)>(g_object_get_data(G_OBJECT(chosen), "velk-act"));
            act(*static_cast<MainWindow*>(data));
        }), &main);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    auto* head = gtk_menu_item_new_with_label(title);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(head), menu);
    return head;
}

// Without an event there is no pointer position to use, so the menu's top left corner is put on
// the view's.
void pop_up(GtkMenu* menu, MainWindow& main, GdkEvent const* event)
{
    if (event)
        gtk_menu_popup_at_pointer(menu, event);
    else
        gtk_menu_popup_at_widget(menu, GTK_WIDGET(main.view), GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

}

void install_menu(MainWindow& main)
{
    auto* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(main.window, accelerators);

    // A popup menu attached to the window rather than a menu bar: GTK lets the accelerators of an
    // attached menu fire while it is closed, but not those of a hidden menu bar.
    auto* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(main.window), nullptr);
    auto* shell = GTK_MENU_SHELL(menu);
    gtk_menu_shell_append(shell, submenu(main, accelerators, "Velk", app_items));
    gtk_menu_shell_append(shell, submenu(main, accelerators, "File", file_items));
    gtk_menu_shell_append(shell, submenu(main, accelerators, "Edit", edit_items));
    gtk_menu_shell_append(shell, submenu(main, accelerators, "View", view_items));
    gtk_menu_shell_append(shell, submenu(main, accelerators, "Window", window_items));
    // New entries start hidden, and popping up the menu would not show them; this also reaches the
    // submenus through their heads.
    gtk_widget_show_all(menu);

    guint key;
    GdkModifierType modifiers;
    gtk_accelerator_parse("F10", &key, &modifiers);
    // The closure's data is the menu, so the window is looked up on it. Returning TRUE marks F10
    // as handled.
    auto* open = g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
        auto* popup = GTK_MENU(data);
        auto* owner = static_cast<MainWindow*>(g_object_get_data(G_OBJECT(popup), "velk-main"));
        pop_up(popup, *owner, nullptr);
        return TRUE;
    }), menu, nullptr);
    // Set before the closure is connected, because the closure dereferences it unchecked.
    g_object_set_data(G_OBJECT(menu), "velk-main", &main);
    gtk_accel_group_connect(accelerators, key, modifiers, GTK_ACCEL_VISIBLE, open);
    // Drops only the reference from creation; the window holds its own.
    g_object_unref(accelerators);
}

}
