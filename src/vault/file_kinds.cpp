/*
 * Sorts files into kinds by extension, and folders into walked or skipped by name, from constant
 * lists alone and without touching the disk. File checks cut the extension off with
 * lower_extension; list lookups go through holds, which compares exactly. The lists are lower
 * case, so a caller that ignores letter case must lower-case the name first.
 */
#include "vault/file_kinds.hpp"

#include "text/utf8_text.hpp"

#include <string>

namespace velk::vault {

namespace {


constexpr auto markdown_exts = { "md", "mdx", "markdown" };
constexpr auto image_exts = { "avif", "bmp", "gif", "jpeg", "jpg", "png", "svg", "webp" };
constexpr auto audio_exts = { "flac", "m4a", "mp3", "ogg", "oga", "opus", "wav", "3gp" };
constexpr auto video_exts = { "mkv", "mov", "mp4", "ogv", "webm" };
constexpr auto text_exts = { "json", "yaml", "yml", "toml", "xml", "txt", "csv", "log", "ini", "env", "ts", "mts", "cts",
    "js", "mjs", "cjs", "jsx", "tsx", "css", "scss", "html", "htm", "astro", "svelte", "vue", "base", "canvas" };
constexpr auto always_skip = { "node_modules", ".git", ".obsidian", "dist", "target" };
// Repeats four names of always_skip because is_note_walk_skipped_dir reads this list alone;
// dropping them here would let the note walks enter those folders.
constexpr auto skip_dirs = { "node_modules", "dist", "target", ".git", ".astro", ".vscode", ".idea", ".netlify", ".vercel", ".wrangler" };

bool holds(std::initializer_list<char const*> names, std::string_view name)
{
    for (std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

}

std::string lower_extension(std::string_view name)
{
    auto const dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".env" gives "", while "prod.env" gives
    // "env" and "archive.tar.gz" gives "gz". "notes." gives "" as well.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    auto const extension = name.substr(dot + 1);
    if (!text::is_valid_utf8(extension))
        return {};
    return text::ascii_lower(extension);
}

std::string_view node_kind(std::string_view file_name)
{
    auto const extension = lower_extension(file_name);
    if (extension.empty())
        return "other";
    if (holds(markdown_exts, extension))
        return "markdown";
    if (holds(image_exts, extension))
        return "image";
    if (holds(audio_exts, extension))
        return "audio";
    if (holds(video_exts, extension))
        return "video";
    if (extension == "pdf")
        return "pdf";
    if (holds(text_exts, extension))
        return "text";
    return "other";
}

bool has_markdown_extension(std::filesystem::path const& path)
{
    auto const extension = lower_extension(path.filename().native());
    return !extension.empty() && holds(markdown_exts, extension);
}

bool is_text_extension(std::string_view extension)
{
    // Expects the extension without its dot: "JSON" matches, ".json" does not.
    return holds(text_exts, text::ascii_lower(extension));
}

bool is_always_skipped(std::string_view name)
{
    return holds(always_skip, text::ascii_lower(name));
}

bool is_skipped_dir(std::string_view name, bool include_hidden)
{
    if (is_always_skipped(name))
        return true;
    // Comes after the fixed names, so asking for hidden entries brings back ".vscode" but not
    // ".git".
    if (include_hidden)
        return false;
    return name.starts_with('.') || holds(skip_dirs, text::ascii_lower(name));
}

bool is_note_walk_skipped_dir(std::string_view name)
{
    return holds(skip_dirs, name);
}

}
