/*
 * Shows message boxes and file choosers without blocking: each public function builds a dialog,
 * moves the caller's callback into a heap-allocated Pending, shows the dialog and returns. The
 * "response" handler later runs the callback, deletes the Pending and lets go of the dialog. Both
 * choosers use preselect() for their starting place, while filters apply only to opening files.
 */
#include "platform/gtk/gtk_dialogs.hpp"

#include "platform/gtk/file_filter_pattern.hpp"

#include <filesystem>

namespace velk::gtk {

namespace {

// Carries a callback through a signal's untyped data pointer; the response handler that receives
// it also deletes it.
template<typename Done>
struct Pending {
    Done done;
};

// Points the chooser at `path`: a folder opens there; a file opens its folder with its name filled in
// (names only matter when saving).
void preselect(GtkFileChooser* chooser, std::string const& path, bool saving)
{
    if (path.empty())
        return;
    // With an error code, a missing or unreadable path counts as "not a directory" instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    // When saving, "/home/notes/a.txt" opens "/home/notes" with "a.txt" filled in, even if that
    // file does not exist yet. A bare "a.txt" has no parent, so only the name is set.
    auto file = std::filesystem::path(path);
    if (file.has_parent_path() && std::filesystem::is_directory(file.parent_path(), error))
        gtk_file_chooser_set_current_folder(chooser, file.parent_path().c_str());
    if (saving && file.has_filename())
        gtk_file_chooser_set_current_name(chooser, file.filename().c_str());
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser)
{
    std::vector<std::string> paths;
    // The list and its strings belong to us: each string is freed once copied, the nodes after the
    // loop.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (auto* item = files; item; item = item->next) {
        paths.emplace_back(static_cast<char*>(item->data));
        g_free(item->data);
    }
    g_slist_free(files);
    return paths;
}

void add_filters(GtkFileChooser* chooser, std::vector<FileFilter> const& filters)
{
    for (auto const& filter : filters) {
        auto* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (auto const& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
        // A new filter has a floating reference, which the chooser takes over, so there is nothing
        // to release here.
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

}

void show_message(GtkWindow* parent, std::string const& title, std::string const& message, MessageKind kind,
    std::function<void()> done)
{
    auto type = kind == MessageKind::Error ? GTK_MESSAGE_ERROR : kind == MessageKind::Warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    // Without a title the message becomes the main text, and no secondary text is added. The "%s"
    // keeps a percent sign in either text from being read as a format.
    auto* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, GTK_BUTTONS_OK,
        "%s", title.empty() ? message.c_str() : title.c_str());
    if (!title.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    auto* pending = new Pending<std::function<void()>> { std::move(done) };
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, gint, gpointer data) {
        auto* waiting = static_cast<Pending<std::function<void()>>*>(data);
        // The box goes away before the callback runs, so a callback that opens another dialog does
        // not stack it on this one. The Pending is a separate allocation and stays valid until its
        // delete.
        gtk_widget_destroy(GTK_WIDGET(shown));
        waiting->done();
        delete waiting;
    }), pending);
    gtk_widget_show(dialog);
}

void choose_to_open(GtkWindow* parent, OpenOptions const& options, std::function<void(std::vector<std::string>)> done)
{
    auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    auto* chooser = gtk_file_chooser_native_new(options.title.empty() ? nullptr : options.title.c_str(), parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
    // Keeps the choice to local files, since the results are read back as file names rather than
    // URIs.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    preselect(GTK_FILE_CHOOSER(chooser), options.default_path, false);
    if (!options.directory)
        add_filters(GTK_FILE_CHOOSER(chooser), options.filters);
    using Done = std::function<void(std::vector<std::string>)>;
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* shown, gint response, gpointer data) {
        auto* pending = static_cast<Pending<Done>*>(data);
        auto paths = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(shown)) : std::vector<std::string> {};
        pending->done(std::move(paths));
        delete pending;
        // A native chooser is not a widget, so it is released by dropping the reference its
        // constructor gave us. This comes last because the paths are read from it above.
        g_object_unref(shown);
    }), new Pending<Done> { std::move(done) });
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void choose_to_save(GtkWindow* parent, std::string const& title, std::string const& default_path,
    std::function<void(std::optional<std::string>)> done)
{
    auto* chooser = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    preselect(GTK_FILE_CHOOSER(chooser), default_path, true);
    using Done = std::function<void(std::optional<std::string>)>;
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* shown, gint response, gpointer data) {
        auto* pending = static_cast<Pending<Done>*>(data);
        std::optional<std::string> path;
        if (response == GTK_RESPONSE_ACCEPT) {
            g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown));
            // Without a file name `path` stays empty, and the callback gets the same answer as for
            // a cancel.
            if (name)
                path = name;
        }
        pending->done(std::move(path));
        delete pending;
        g_object_unref(shown);
    }), new Pending<Done> { std::move(done) });
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}
