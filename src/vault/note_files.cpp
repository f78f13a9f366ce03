/*
 * Tells by name and disk whether a path can be a note.
 */
#include "vault/note_files.hpp"

#include "vault/file_kinds.hpp"

namespace velk::vault {

bool is_note_file(std::filesystem::path const& path)
{
    // A failed lookup counts as no folder, so a missing "a.md" passes.
    std::error_code error;
    return has_markdown_extension(path) && !std::filesystem::is_directory(path, error);
}

}
