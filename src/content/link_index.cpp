/*
 * Lists the files of a vault and turns the targets written in links into paths of notes.
 * walk_vault_files collects the files, and build_note_index makes lower-cased lookups by whole
 * path, by file name and by stem. A Markdown link becomes one or two candidate paths through
 * resolve_rel_url, each looked up by resolve_note_path. A wikilink tries its path the same way,
 * then falls back to resolve_note_name. Lookup keys go through unicode_lower both when stored and
 * when searched; the two sides must stay alike or matches are lost. The helpers returning
 * string_view give parts of their argument, which must outlive the result.
 */
#include "content/link_index.hpp"

#include "vault/dir_entries.hpp"
#include "vault/file_kinds.hpp"
#include "vault/path_key.hpp"
#include "text/utf8_text.hpp"
#include "vault/walk_guard.hpp"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace velk::content {

namespace {

using vault::EntryType;

constexpr std::array<std::string_view, 3> note_extensions { "md", "mdx", "markdown" };

// Collects files depth first into `files`. One WalkGuard serves the whole walk and is asked before
// a folder is entered and before a linked file is taken.
class FileWalker {
public:
    explicit FileWalker(std::filesystem::path const& root)
        : m_guard(root)
    {
    }

    // `folder` is the path on disk and `rel_folder` the same place relative to the root, empty for
    // the root itself. They are extended side by side, so an entry's relative path needs no later
    // computation.
    void walk(std::string const& folder, std::string const& rel_folder, std::size_t depth)
    {
        for (auto& entry : vault::read_dir_entries(folder)) {
            if (entry.name.starts_with('.'))
                continue;
            auto path = vault::join_name(folder, entry.name);
            auto rel_path = rel_folder.empty() ? entry.name : rel_folder + "/" + entry.name;
            // A link's entry type does not tell what it leads to, so links alone cost an extra
            // stat call.
            bool const is_folder = entry.type == EntryType::Folder || (entry.type == EntryType::Link && leads_to_folder(path));
            if (is_folder) {
                // With a limit of N, folders are walked at depths 0 to N - 1. The guard is asked
                // last, so it does not see folders that the name or the depth already rules out.
                if (!vault::is_note_walk_skipped_dir(entry.name) && depth + 1 < vault::max_walk_depth
                    && m_guard.enter_folder(path, depth))
                    walk(path, rel_path, depth + 1);
                // A folder that was not entered ends here too, so it is not listed as a file.
                continue;
            }
            // A link to a file counts only when it stays inside the project; a broken link names a file
            // that may come back, and reading it fails harmlessly.
            if (entry.type == EntryType::Link && exists(path) && !m_guard.admits_file(path))
                continue;
            // The relative path is made valid UTF-8 with forward slashes for matching, while
            // `path` keeps the raw bytes that are needed to open the file.
            auto text = text::lossy_utf8(rel_path);
            std::ranges::replace(text, '\\', '/');
            if (!text.empty())
                files.push_back(VaultFile { std::move(text), std::move(path) });
        }
    }

    std::vector<VaultFile> files;

private:
    // stat follows the link, so a broken one fails and counts as no folder.
    static bool leads_to_folder(std::string const& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    static bool exists(std::string const& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    }

    vault::WalkGuard m_guard;
};

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

std::vector<VaultFile> walk_vault_files(std::filesystem::path const& root)
{
    FileWalker walker(root);
    walker.walk(root.native(), {}, 0);
    // A member of a local object is not moved on return by itself; without std::move the whole
    // list would be copied.
    return std::move(walker.files);
}

std::string_view file_name_of(std::string_view path)
{
    auto const slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The last dot ends the stem, so "a.b.md" gives "a.b". A sole dot at the start is part of the
// name: ".env" stays whole.
std::string_view stem_of(std::string_view file_name)
{
    auto const dot = file_name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

std::string_view folder_of(std::string_view rel_path)
{
    auto const slash = rel_path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : rel_path.substr(0, slash);
}

NoteIndex build_note_index(std::vector<std::string> const& rel_paths)
{
    NoteIndex index;
    index.by_path.reserve(rel_paths.size());
    for (auto const& path : rel_paths) {
        // Two paths that differ just in case share one key here, and the later one wins. The name
        // and stem lookups keep both, so resolve_note_name can choose between them.
        index.by_path.insert_or_assign(text::unicode_lower(path), path);
        auto const name = file_name_of(path);
        index.by_name[text::unicode_lower(name)].push_back(path);
        index.by_stem[text::unicode_lower(stem_of(name))].push_back(path);
    }
    return index;
}

// Matches the target as it is, without regard to case, and then with a note extension added.
std::optional<std::string> resolve_note_path(NoteIndex const& index, std::string_view target)
{
    auto trimmed = target;
    while (trimmed.ends_with('/'))
        trimmed.remove_suffix(1);
    auto const key = text::unicode_lower(trimmed);
    if (key.empty())
        return std::nullopt;
    if (auto found = index.by_path.find(key); found != index.by_path.end())
        return found->second;
    // A target that names an extension is matched exactly or not at all.
    auto const slash = target.rfind('/');
    // This looks at the target before its slashes were trimmed. For "guide/v1.2/" the last part is
    // empty, so the dot does not count as an extension and "guide/v1.2.md" is still tried.
    auto const last = slash == std::string_view::npos ? target : target.substr(slash + 1);
    if (last.find('.') != std::string_view::npos)
        return std::nullopt;
    for (auto extension : note_extensions) {
        // For "guide" the order is "guide.md", "guide/index.md", "guide.mdx", "guide/index.mdx"
        // and so on: the extension weighs more than the choice between file and folder index.
        for (auto const* joiner : { ".", "/index." }) {
            auto candidate = key + joiner + std::string(extension);
            if (auto found = index.by_path.find(candidate); found != index.by_path.end())
                return found->second;
        }
    }
    return std::nullopt;
}

std::optional<std::string> resolve_note_name(NoteIndex const& index, std::string_view name)
{
    auto const key = text::unicode_lower(name);
    // A full file name goes before a stem. If any file is named exactly like the key, notes that
    // merely share it as a stem are not considered. The pointer leads into the index, so the list
    // is not copied.
    auto const* candidates = [&]() -> std::vector<std::string> const* {
        if (auto found = index.by_name.find(key); found != index.by_name.end())
            return &found->second;
        if (auto found = index.by_stem.find(key); found != index.by_stem.end())
            return &found->second;
        return nullptr;
    }();
    if (!candidates || candidates->empty())
        return std::nullopt;
    // min_element keeps the first of equal elements, which settles identical paths.
    return *std::ranges::min_element(*candidates, [](std::string const& a, std::string const& b) {
        // The shortest path in bytes wins, then the first in byte order: "b/n.md" beats
        // "a/long/n.md", and "a/n.md" beats "b/n.md".
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
}

// Joins a target to a folder and resolves its dot segments: "../img/a.png" in "docs/guide" gives
// "docs/img/a.png". The base folder's own segments are taken literally, so it should hold no "..".
std::optional<std::string> resolve_rel_url(std::string_view base_folder, std::string_view target)
{
    std::vector<std::string_view> segments;
    auto split = [](std::string_view text, auto&& each) {
        std::size_t start = 0;
        // The <= lets the empty piece after a final slash through, and an empty text gives one
        // empty piece; both callbacks ignore empty pieces.
        while (start <= text.size()) {
            auto end = text.find('/', start);
            if (end == std::string_view::npos)
                end = text.size();
            if (!each(text.substr(start, end - start)))
                return false;
            start = end + 1;
        }
        return true;
    };
    // A target with a leading slash counts from the root, so the base folder is left out.
    if (!target.starts_with('/'))
        split(base_folder, [&](std::string_view segment) {
            if (!segment.empty())
                segments.push_back(segment);
            return true;
        });
    bool const inside = split(target, [&](std::string_view segment) {
        if (segment.empty() || segment == ".")
            return true;
        if (segment == "..") {
            // Climbing above the root fails instead of stopping there: "../../a" in "docs" uses up
            // "docs" and then has nothing left to remove.
            if (segments.empty())
                return false;
            segments.pop_back();
            return true;
        }
        segments.push_back(segment);
        return true;
    });
    // A target that ends at the root itself, such as ".." in "docs", names no file and gives
    // nothing as well.
    if (!inside || segments.empty())
        return std::nullopt;
    std::string joined;
    for (auto segment : segments) {
        if (!joined.empty())
            joined += '/';
        joined += segment;
    }
    return joined;
}

// Also true for an empty target and for a bare "#heading", which name no other file to resolve.
bool is_external_target(std::string_view target)
{
    if (target.empty() || target.starts_with('#') || target.starts_with("//"))
        return true;
    // A colon counts just before the "#": "mailto:x" is external, "note#a:b" is not.
    return target.substr(0, target.find('#')).find(':') != std::string_view::npos;
}

std::string percent_decode(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An incomplete or non-hexadecimal sequence is copied as it stands, so "100%" and "%zz"
        // come out unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            auto const high = hex_value(text[i + 1]);
            auto const low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // The conversion waits until the bytes are complete, because one character may span several
    // escapes: "%C3%A9" is a single letter.
    return text::lossy_utf8(bytes);
}

// Tidies the separators and the start of the path, so ".\a\b" becomes "a/b". Dot segments further
// inside are kept.
std::string normalize_rel_path(std::string_view text)
{
    std::string path(text);
    std::ranges::replace(path, '\\', '/');
    std::string_view view = path;
    while (view.starts_with("./"))
        view.remove_prefix(2);
    while (view.starts_with('/'))
        view.remove_prefix(1);
    return std::string(view);
}

bool is_image_path(std::string_view target)
{
    // The fragment is cut before decoding, so an escaped "%23" stays part of the file name.
    // `decoded` needs its own variable because `name` is a view into it.
    auto const decoded = percent_decode(text::trim_unicode_space(target.substr(0, target.find('#'))));
    auto const name = file_name_of(decoded);
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // node_kind reads no extension from a leading-dot name; here ".png" does name a png.
    return vault::node_kind("f" + std::string(name.substr(dot))) == "image";
}

// The source folder is that of the note holding the link. The first candidate that resolves to a
// note wins.
std::optional<std::string> resolve_markdown_link(NoteIndex const& index, std::string_view source_folder, std::string_view raw)
{
    auto path = percent_decode(raw.substr(0, raw.find('#')));
    while (path.ends_with('/'))
        path.pop_back();
    if (path.empty())
        return std::nullopt;
    std::vector<std::string> candidates;
    auto add = [&](std::optional<std::string> candidate) {
        // For a note at the root both readings of a plain path are the same, and it is then looked
        // up once.
        if (candidate && std::ranges::find(candidates, *candidate) == candidates.end())
            candidates.push_back(std::move(*candidate));
    };
    if (path.starts_with("./") || path.starts_with("../")) {
        add(resolve_rel_url(source_folder, path));
    } else if (path.starts_with('/')) {
        add(resolve_rel_url({}, path));
    } else {
        // A plain path is read from the root first and then from the note's folder: "guide" in a
        // note under "docs" tries "guide" with all its extensions before "docs/guide".
        add(resolve_rel_url({}, "/" + path));
        add(resolve_rel_url(source_folder, path));
    }
    for (auto const& candidate : candidates)
        if (auto found = resolve_note_path(index, candidate))
            return found;
    return std::nullopt;
}

std::string_view wikilink_name(std::string_view target)
{
    auto const slash = target.rfind('/');
    return text::trim_unicode_space(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

std::optional<std::string> resolve_wikilink(NoteIndex const& index, std::string_view target)
{
    auto const name = wikilink_name(target);
    // A target that ends in a slash has no name after it and is not resolved, even if its path
    // would match.
    if (name.empty())
        return std::nullopt;
    if (target.find('/') != std::string_view::npos) {
        auto path = target;
        while (path.starts_with('/'))
            path.remove_prefix(1);
        // When the path does not match, the name alone is tried below, so "old/Note" still finds a
        // "Note.md" that lies in another folder.
        if (auto found = resolve_note_path(index, path))
            return found;
    }
    return resolve_note_name(index, name);
}

}
