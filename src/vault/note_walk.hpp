#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace velk::vault {

// A note file met by the walk. `path` and `rel_path` are raw bytes; `rel_path` is relative to the
// walk's root with "/" separators.
struct NoteFile {
    std::string path;
    std::string rel_path;
    std::string file_name;
};

// Calls `visit` for every note under `root`, depth first in the order the system lists entries:
// dot entries and the build folders (node_modules, dist, ... compared exactly) are skipped, links
// are followed only when they lead to a folder off the current path inside the open project, and
// only regular files (or links to them) with a note extension are visited.
void walk_note_files(std::filesystem::path const& root, std::function<void(NoteFile&&)> const& visit);

// The parts of a note's relative path the index shows: "\" turned into "/", the top-level folder
// (empty for a note directly in the vault), and the file name without its last extension.
struct NoteNames {
    std::string rel_path;
    std::string folder;
    std::string name;
};
NoteNames note_names(NoteFile const& note);

}
