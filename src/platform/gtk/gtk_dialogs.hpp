#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <vector>

namespace velk::gtk {

enum class MessageKind { Info, Warning, Error };

// A modal message box over `parent`; `done` runs once it is dismissed.
void show_message(GtkWindow* parent, std::string const& title, std::string const& message, MessageKind kind,
    std::function<void()> done);

// A named group of file extensions the open chooser offers, matched without letter case.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct OpenOptions {
    bool directory { false };
    bool multiple { false };
    std::string title;
    std::string default_path;
    std::vector<FileFilter> filters;
};

// The system's file or folder chooser. `done` gets the chosen paths, empty when cancelled.
void choose_to_open(GtkWindow* parent, OpenOptions const& options, std::function<void(std::vector<std::string>)> done);

// The system's save chooser, asking before it replaces a file. `done` gets nothing when cancelled.
void choose_to_save(GtkWindow* parent, std::string const& title, std::string const& default_path,
    std::function<void(std::optional<std::string>)> done);

}
