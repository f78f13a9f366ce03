/*
 * Answers the page's named calls to the desktop shell, from window state and dragging to file
 * choosers and restart. `handle_shell_call` offers a call to `handle_page_call` first, then looks
 * its name up in `shell_calls` and runs the matching handler with a `Request`, which bundles the
 * context, the arguments and the reply. Handlers read their arguments through `Request`, which
 * itself answers with an error when one is missing or has the wrong type, so a handler that gets
 * nothing back must return without replying. Most handlers reply in place; the dialog handlers
 * move the reply into a callback that runs when the dialog closes.
 */
#include "platform/gtk/gtk_shell_calls.hpp"

#include "lib/folder_grant_hook.hpp"
#include "lib/product.hpp"
#include "platform/gtk/gtk_dialogs.hpp"
#include "platform/gtk/gtk_page_restart.hpp"

#include <array>
#include <fmt/format.h>
#include <memory>
#include <string_view>

namespace velk::gtk {

namespace {

using Json = nlohmann::json;

// Holds references only, into the frame of `handle_shell_call`, so it must not be captured by
// anything that runs after the handler returns. A handler that answers later moves `reply` out
// instead, which works through a const `Request` because the member is a reference.
struct Request {
    ShellCallContext& context;
    std::string_view name;
    Json const& args;
    ReplyFn& reply;

    MainWindow& main() const { return context.main; }
    // Without a value the page receives JSON null, the answer of calls that only act.
    void done(Json value = nullptr) const { reply(std::move(value)); }
    void fail(std::string message) const { reply(std::unexpected(std::move(message))); }

    // The value under `key`, which must be there with the wanted JSON type; otherwise the call fails.
    template<typename T>
    std::optional<T> require(std::string_view key) const
    {
        // The empty fallback is what makes the key mandatory in `take`.
        return take<T>(key, std::nullopt);
    }

    // The value under `key` when it has the wanted JSON type; absent or null gives `fallback`. A value
    // of another type fails the call.
    template<typename T>
    std::optional<T> read(std::string_view key, T fallback) const
    {
        return take<T>(key, std::move(fallback));
    }

    // Without a fallback, an absent or null value fails the call.
    template<typename T>
    std::optional<T> take(std::string_view key, std::optional<T> fallback) const
    {
        // Arguments that are not a JSON object count as having no keys, so optional values still
        // get their fallbacks and only a required key fails the call.
        auto found = args.is_object() ? args.find(key) : args.end();
        if (!args.is_object() || found == args.end() || found->is_null()) {
            // Tests whether a fallback was given, not its value: `directory` falls back to false,
            // and that false is returned rather than treated as missing.
            if (fallback)
                return fallback;
            fail(fmt::format("invalid args `{}` for shell call `{}`: missing required key {}", key, name, key));
            return std::nullopt;
        }
        // Only bool and string are told apart here; a `T` of another type would be checked as a
        // string. The check comes before `get`, which throws on a mismatch.
        bool fits = std::is_same_v<T, bool> ? found->is_boolean() : found->is_string();
        if (!fits) {
            fail(fmt::format("invalid args `{}` for shell call `{}`: expected {}, found {}", key, name,
                std::is_same_v<T, bool> ? "a boolean" : "a string", found->type_name()));
            return std::nullopt;
        }
        return found->get<T>();
    }
};

// Takes any GTK function that needs nothing but the window. The answer means the request was made:
// the window manager may carry it out later, or not at all.
void window_action(Request const& call, void (*act)(GtkWindow*))
{
    act(call.main().window);
    call.done();
}

// The editing commands of the page's own menus. Going through the view keeps the clipboard in the
// desktop's hands: the page itself may not read it.
void edit_command(Request const& call)
{
    auto command = call.require<std::string>("command");
    if (!command)
        return;
    static constexpr std::array<std::pair<std::string_view, char const*>, 3> known { {
        { "cut", WEBKIT_EDITING_COMMAND_CUT },
        { "copy", WEBKIT_EDITING_COMMAND_COPY },
        { "paste", WEBKIT_EDITING_COMMAND_PASTE },
    } };
    // Names match exactly, so "Copy" is refused. The answer does not wait for the command to take
    // effect in the page.
    for (auto const& [name, webkit_command] : known) {
        if (*command == name) {
            webkit_web_view_execute_editing_command(call.main().view, webkit_command);
            call.done();
            return;
        }
    }
    call.fail(fmt::format("unknown editing command {}", *command));
}

void set_fullscreen(Request const& call)
{
    // The optional is tested first and the boolean after it: `false` is a valid request to leave
    // fullscreen, while an empty optional means the error has already been sent.
    auto wanted = call.require<bool>("fullscreen");
    if (!wanted)
        return;
    if (*wanted)
        gtk_window_fullscreen(call.main().window);
    else
        gtk_window_unfullscreen(call.main().window);
    // `MainWindow::fullscreen` changes only when the window-state event arrives, so a
    // "window.isFullscreen" sent straight after this can still report the old state.
    call.done();
}

void set_background_color(Request const& call)
{
    auto color = call.require<std::string>("color");
    if (!color)
        return;
    // Transparency is dropped by `set_background`: "rgba(0,0,0,0.5)" is accepted and paints solid
    // black.
    if (!set_background(call.main(), *color))
        return call.fail(fmt::format("{} is not a colour Velk can use.", *color));
    call.done();
}

void set_decorations(Request const& call)
{
    auto decorated = call.require<bool>("decorations");
    if (!decorated)
        return;
    // GTK takes this as a hint, and the window manager has the last word on the frame.
    gtk_window_set_decorated(call.main().window, *decorated);
    call.done();
}

void start_dragging(Request const& call)
{
    auto& main = call.main();
    if (!gtk_widget_get_visible(GTK_WIDGET(main.window)))
        return call.fail("Velk's window is not shown.");
    // The page asks from its mouse-down handler, so the press the view saw last is the one to drag with.
    gtk_window_begin_move_drag(main.window, static_cast<gint>(main.last_button), main.last_root_x, main.last_root_y,
        main.last_press_time);
    call.done();
}

void close_window(Request const& call)
{
    // Answer first: once the window is gone there is no page to answer.
    call.done();
    // With the close guard on and nothing saved yet, this does not close the window: the delete
    // handler holds it and emits "close-requested", and the page finishes with
    // "window.closeSaved".
    close_main_window(call.main());
}

void message_dialog(Request const& call)
{
    auto title = call.read<std::string>("title", "");
    if (!title)
        return;
    auto message = call.require<std::string>("message");
    if (!message)
        return;
    auto kind = call.read<std::string>("kind", "info");
    if (!kind)
        return;
    // An unknown kind is no error: "question", for instance, shows as an info message.
    auto type = *kind == "error" ? MessageKind::Error : *kind == "warning" ? MessageKind::Warning : MessageKind::Info;
    // The arguments are all read before the reply is moved out, since a failed read needs it to
    // answer. The page hears null once the dialog is closed.
    show_message(call.main().window, *title, *message, type, [reply = std::move(call.reply)] { reply(nullptr); });
}

// The title and starting place both file choosers take; nothing (the call already answered) when
// either has the wrong type.
struct ChooserStart {
    std::string title;
    std::string default_path;
};

std::optional<ChooserStart> read_chooser_start(Request const& call)
{
    auto title = call.read<std::string>("title", "");
    if (!title)
        return std::nullopt;
    auto default_path = call.read<std::string>("defaultPath", "");
    if (!default_path)
        return std::nullopt;
    return ChooserStart { std::move(*title), std::move(*default_path) };
}

// The chooser's filters from the page's `filters` list ({name, extensions}); entries of another shape are
// skipped.
std::vector<FileFilter> read_filters(Request const& call)
{
    std::vector<FileFilter> filters;
    // A missing `filters`, or one that is not a list, gives no filters instead of failing the
    // call.
    auto found = call.args.is_object() ? call.args.find("filters") : call.args.end();
    if (found == call.args.end() || !found->is_array())
        return filters;
    for (auto const& entry : *found) {
        // `contains` has to come before each lookup, because `[]` on a const JSON object must not
        // be given a missing key.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("extensions")
            || !entry["extensions"].is_array())
            continue;
        FileFilter filter { entry["name"].get<std::string>(), {} };
        for (auto const& extension : entry["extensions"])
            if (extension.is_string())
                filter.extensions.push_back(extension.get<std::string>());
        // Extensions that are not strings are left out one by one: ["md", 5] keeps "md", while [5]
        // leaves nothing and drops the whole filter.
        if (!filter.extensions.empty())
            filters.push_back(std::move(filter));
    }
    return filters;
}

void open_dialog(Request const& call)
{
    auto directory = call.read<bool>("directory", false);
    if (!directory)
        return;
    auto multiple = call.read<bool>("multiple", false);
    if (!multiple)
        return;
    auto start = read_chooser_start(call);
    if (!start)
        return;
    // Built in full before the reply is moved into the callback below, which keeps its own copy
    // because this local ends with the handler.
    OpenOptions options { *directory, *multiple, std::move(start->title), std::move(start->default_path), read_filters(call) };
    choose_to_open(call.main().window, options, [options, reply = std::move(call.reply)](std::vector<std::string> paths) {
        // A folder the user picked becomes readable to the core before the page hears of it.
        if (options.directory)
            for (auto const& path : paths)
                grant_picked_folder(path);
        // The answer's shape follows the request, not the number picked: one file "/a" comes back
        // as ["/a"] with `multiple` and as "/a" without it. No choice gives null either way.
        if (paths.empty())
            reply(nullptr);
        else if (options.multiple)
            reply(Json(paths));
        else
            reply(Json(paths.front()));
    });
}

void save_dialog(Request const& call)
{
    auto start = read_chooser_start(call);
    if (!start)
        return;
    choose_to_save(call.main().window, start->title, start->default_path, [reply = std::move(call.reply)](std::optional<std::string> path) {
        // Null tells the page that no path was chosen.
        reply(path ? Json(*path) : Json(nullptr));
    });
}

void restart(Request const& call)
{
    // Set before the loop is told to quit, because the flag is what tells a restart from a plain
    // exit once `gtk_main` returns.
    call.context.restart_requested = true;
    call.done();
    gtk_main_quit();
}

// `run` is a plain function pointer, so the lambdas in the table cannot capture; all they need
// comes through the `Request`.
struct Entry {
    std::string_view name;
    void (*run)(Request const&);
};

// Keep the size equal to the number of rows. Too many rows do not compile, but too few leave
// entries with an empty name and a null `run`, which a call with an empty name would match. The
// `bool(...)` casts matter as well: GTK's gboolean is an int, and without them the page would
// receive 1 or 0 instead of true or false.
constexpr std::array<Entry, 25> shell_calls { {
    { "window.show", [](Request const& call) { reveal_main_window(call.main()); call.done(); } },
    { "window.setFocus", [](Request const& call) { window_action(call, gtk_window_present); } },
    { "window.minimize", [](Request const& call) { window_action(call, gtk_window_iconify); } },
    { "window.maximize", [](Request const& call) { window_action(call, gtk_window_maximize); } },
    { "window.unmaximize", [](Request const& call) { window_action(call, gtk_window_unmaximize); } },
    { "window.toggleMaximize", [](Request const& call) {
        window_action(call, gtk_window_is_maximized(call.main().window) ? gtk_window_unmaximize : gtk_window_maximize);
    } },
    { "window.close", close_window },
    { "window.guardClose", [](Request const& call) { call.main().close_guarded = true; call.done(); } },
    { "window.closeSaved", [](Request const& call) {
        // Answered first, as in `close_window`, since the close that follows can take the page
        // away.
        call.done();
        close_main_window_saved(call.main());
    } },
    { "window.startDragging", start_dragging },
    { "window.setFullscreen", set_fullscreen },
    { "window.setBackgroundColor", set_background_color },
    { "window.setDecorations", set_decorations },
    { "window.isMaximized", [](Request const& call) { call.done(bool(gtk_window_is_maximized(call.main().window))); } },
    { "window.isFullscreen", [](Request const& call) { call.done(call.main().fullscreen); } },
    { "window.isVisible", [](Request const& call) { call.done(bool(gtk_widget_get_visible(GTK_WIDGET(call.main().window)))); } },
    { "window.isMinimized", [](Request const& call) {
        // Null until the window is realized, which then counts as not minimized.
        auto* surface = gtk_widget_get_window(GTK_WIDGET(call.main().window));
        call.done(surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) != 0);
    } },
    { "window.isDecorated", [](Request const& call) { call.done(bool(gtk_window_get_decorated(call.main().window))); } },
    { "edit.command", edit_command },
    { "dialog.message", message_dialog },
    { "dialog.open", open_dialog },
    { "dialog.save", save_dialog },
    { "process.restart", restart },
    { "app.getName", [](Request const& call) { call.done(std::string(product_name)); } },
    { "app.getVersion", [](Request const& call) { call.done(std::string(product_version)); } },
} };

}

void handle_shell_call(ShellCallContext& context, std::string const& name, nlohmann::json const& args, ReplyFn reply)
{
    if (handle_page_call(context.main, name, args, reply))
        return;
    for (auto const& entry : shell_calls) {
        if (entry.name == name) {
            // The `Request` lives only for this call and points at the local `reply`.
            entry.run(Request { context, name, args, reply });
            return;
        }
    }
    reply(std::unexpected(fmt::format("Shell call {} not found", name)));
}

}
