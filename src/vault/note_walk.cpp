/*
 * Walks a folder tree and hands each note to a visitor as soon as it is met, so the caller decides
 * what to keep. The recursion carries the full path for system calls beside the relative one for
 * the result. Both stay raw bytes until `note_names` turns them into valid text.
 */
#include "vault/note_walk.hpp"

#include "text/utf8_text.hpp"
#include "vault/dir_entries.hpp"
#include "vault/file_kinds.hpp"
#include "vault/path_key.hpp"
#include "vault/walk_guard.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace velk::vault {

namespace {

class NoteWalker {
public:
    NoteWalker(std::filesystem::path const& root, std::function<void(NoteFile&&)> const& visit)
        : m_guard(root)
        , m_visit(visit)
    {
    }

    void walk(std::string const& folder, std::string const& rel_folder, std::size_t depth)
    {
        for (auto& entry : read_dir_entries(folder)) {
            if (entry.name.starts_with('.'))
                continue;
            auto path = join_name(folder, entry.name);
            auto rel_path = rel_folder.empty() ? entry.name : rel_folder + "/" + entry.name;
            auto type = entry.type;
            // Only links cost a `stat`; one whose target cannot be reached becomes Other and is
            // passed over.
            if (type == EntryType::Link)
                type = followed_type(path);
            if (type == EntryType::Folder) {
                // The root is depth 0, so the deepest folder listed is at `max_walk_depth - 1`.
                if (!is_note_walk_skipped_dir(entry.name) && depth + 1 < max_walk_depth && m_guard.enter_folder(path, depth))
                    walk(path, rel_path, depth + 1);
            } else if (type == EntryType::File && has_markdown_extension(entry.name)
                && (entry.type != EntryType::Link || m_guard.admits_file(path))) {
                m_visit(NoteFile { std::move(path), std::move(rel_path), std::move(entry.name) });
            }
        }
    }

private:
    static EntryType followed_type(std::string const& path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return EntryType::Other;
        return S_ISDIR(info.st_mode) ? EntryType::Folder : S_ISREG(info.st_mode) ? EntryType::File : EntryType::Other;
    }

    WalkGuard m_guard;
    // Held by reference: the visitor must outlive the walker.
    std::function<void(NoteFile&&)> const& m_visit;
};

}

void walk_note_files(std::filesystem::path const& root, std::function<void(NoteFile&&)> const& visit)
{
    NoteWalker walker(root, visit);
    walker.walk(root.native(), {}, 0);
}

NoteNames note_names(NoteFile const& note)
{
    NoteNames names;
    names.rel_path = text::lossy_utf8(note.rel_path);
    // Done before the folder is cut: a file `a\b.md` directly in the vault gets the folder "a".
    std::ranges::replace(names.rel_path, '\\', '/');
    auto const slash = names.rel_path.find('/');
    if (slash != std::string::npos)
        names.folder = names.rel_path.substr(0, slash);
    // Taken from the raw file name, so a "\" stays in it; a name whose only dot comes first is
    // kept whole.
    auto const dot = note.file_name.rfind('.');
    names.name = text::lossy_utf8(dot == std::string::npos || dot == 0 ? note.file_name : note.file_name.substr(0, dot));
    return names;
}

}
