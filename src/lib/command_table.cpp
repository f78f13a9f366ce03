/*
 * Holds the table of commands, with where each runs and which arguments it takes, and finds a row
 * by name. The rows are data only: `decode_args` reads the rules, and the dispatcher picks a
 * thread from the kind and looks for a handler bound under the same name. `command_table` builds
 * the list once and keeps it until the process ends, so the pointers and spans handed out stay
 * valid. Nothing changes it after that, so several threads can read it without a lock.
 */
#include "lib/command.hpp"

#include <algorithm>

namespace velk {

namespace {

using enum CommandKind;
using enum ArgType;

// A required argument: `decode_args` refuses the call when the key is absent, or null for a type
// other than Json. The key is kept as a view, so it must be text that lives as long as the table,
// as the string literals below do.
ArgRule req(std::string_view key, ArgType type) { return { key, type, false }; }
// An optional argument may be absent or null, but a value that is present is still checked against
// its type: `includeHidden` may be left out of `list_vault`, while a 1 there is an error and is
// not read as true. Handlers read such keys through `has` or the `optional_` getters.
ArgRule opt(std::string_view key, ArgType type) { return { key, type, true }; }

// The kind in each row is a promise about threads. A Sync row holds the calling thread until its
// handler returns; Async and Blocking rows go to separate pools, where calls may overlap and
// finish in another order. Ordered rows share a single thread, so a `clear_recovery_data` sent
// after a `save_recovery_data` runs after it. Giving one of them another kind would lose that
// order, and an Async row does not wait for an Ordered one sent before it.
std::vector<CommandEntry> build_table()
{
    // Rules are checked in the order written, so the first failing key is the one the caller reads
    // about. A key's type belongs to its row, not to its name: `routes` is Json in `scan_links`
    // and a list of strings in `probe_routes`. A key that names a file or folder must also stand
    // in `path_and_name_keys` in args.cpp, where the NUL check goes by key name. A row with `{}`
    // needs no arguments and ignores whatever is sent.
    return {
        // Application.
        { "prefs_get", Sync, {} },
        { "prefs_set", Sync, { req("value", Json) } },
        { "open_url", Sync, { req("url", String) } },
        { "reveal_in_explorer", Sync, { req("path", String) } },
        { "open_terminal", Sync, { req("dir", String), opt("app", String) } },
        { "startup_vault", Sync, {} },
        { "open_new_instance", Sync, { opt("vault", String) } },
        { "reveal_window", Sync, {} },
        { "save_crash_report", Sync, { req("value", Json) } },
        { "can_self_update", Sync, {} },
        { "check_for_update", Blocking, {} },
        { "app_links", Sync, {} },
        // Vault and files.
        { "list_vault", Async, { req("path", String), opt("includeHidden", Bool) } },
        { "scan_notes", Async, { req("vault", String) } },
        { "read_notes", Async, { req("vault", String) } },
        // The notes' texts as bytes, only the changed ones for a reader that keeps them (read_notes' order).
        { "read_note_texts", Async, { req("vault", String), opt("since", String) } },
        { "read_note", Sync, { req("vault", String), req("path", String) } },
        { "read_entry", Sync, { req("vault", String), req("path", String), opt("projectRoot", String), opt("lossy", Bool) } },
        { "write_note", Ordered, { req("vault", String), req("path", String), req("content", String), opt("expected", String) } },
        // A long note saved by its one change: `content` replaces [from, to) of the text `expected` describes.
        { "write_note_change", Ordered,
            { req("vault", String), req("path", String), req("content", String), req("expected", String), req("from", Size),
                req("to", Size), opt("crlf", Bool), opt("bom", Bool) } },
        { "recreate_note", Ordered,
            { req("vault", String), req("path", String), req("content", String), opt("expected", String) } },
        { "create_note_file", Async, { req("vault", String), req("path", String), req("content", String) } },
        { "create_note", Sync, { req("vault", String), req("name", String) } },
        { "create_note_at", Async,
            { req("vault", String), req("folder", String), req("slug", String), req("fileOrganization", String),
                req("indexFileName", String), req("content", String), opt("extension", String),
                opt("collectionFolder", Bool), opt("nest", Bool), opt("keepName", Bool) } },
        { "rename_note", Async, { req("vault", String), req("path", String), req("newSlug", String) } },
        { "rename_folder", Async, { req("vault", String), req("path", String), req("newName", String) } },
        { "create_folder", Async, { req("vault", String), req("relDir", String), req("name", String) } },
        { "trash_path", Async, { req("vault", String), req("path", String) } },
        { "find_folder_note_repairs", Async, { req("vault", String), req("indexFileName", String) } },
        { "repair_folder_note", Async, { req("vault", String), req("folder", String), req("indexFileName", String) } },
        { "read_data_file", Async, { req("vault", String), req("relPath", String) } },
        { "write_data_file", Async, { req("vault", String), req("relPath", String), req("content", String) } },
        { "write_text_file", Ordered,
            { req("vault", String), req("path", String), req("content", String), opt("projectRoot", String),
                opt("expected", String) } },
        { "read_file_bytes", Sync, { req("vault", String), req("path", String), opt("projectRoot", String) } },
        { "write_binary_file", Async, { req("vault", String), req("relDir", String), req("name", String), req("bytes", Bytes) } },
        { "path_exists", Sync, { req("path", String) } },
        { "read_velk_json", Async, { req("vault", String), req("relPath", String) } },
        { "write_velk_json", Async, { req("vault", String), req("relPath", String), req("updates", Json) } },
        { "save_recovery_data", Ordered, { req("value", Json) } },
        { "list_recovery_data", Sync, {} },
        { "clear_recovery_data", Ordered, { req("originalPath", String), opt("window", String) } },
        { "remove_stale_temp_files", Async, { req("vault", String) } },
        { "update_frontmatter_value", Sync, { req("vault", String), req("path", String), req("key", String), req("value", Json) } },
        { "watch_vault", Sync, { req("vault", String) } },
        { "unwatch_vault", Sync, {} },
        // Note content.
        { "scan_links", Async, { req("vault", String), opt("routes", Json) } },
        { "rewrite_links", Async,
            { req("vault", String), req("oldRel", String), req("newRel", String), opt("oldAddress", String),
                opt("newAddress", String) } },
        { "list_tags", Async, { req("vault", String) } },
        { "rename_tag", Async, { req("vault", String), req("from", String), req("to", String) } },
        { "search_notes", Async, { req("vault", String), req("query", String), req("limit", Size) } },
        { "spell_check", Async, { req("words", StringList) } },
        { "spell_suggest", Async, { req("word", String) } },
        { "spell_add", Async, { req("word", String) } },
        { "spell_user_words", Async, {} },
        { "spell_remove", Async, { req("word", String) } },
        { "download_image", Blocking, { req("vault", String), req("relDir", String), req("nameHint", String), req("url", String) } },
        { "import_image", Async, { req("vault", String), req("relDir", String), req("nameHint", String), req("sourceAbs", String) } },
        { "overwrite_image", Async, { req("vault", String), req("path", String), req("bytes", Bytes) } },
        { "search_stock_images", Blocking,
            { req("provider", String), req("query", String), req("page", U32), req("orientation", String),
                req("apiKey", String), req("proxy", String) } },
        { "snippets_dir", Async, { req("vault", String) } },
        { "list_css_snippets", Async, { req("vault", String), req("overrides", BoolMap) } },
        { "list_stylesheets", Async, { req("vault", String), req("projectRoot", String) } },
        // Site processes and publishing.
        { "start_dev_server", Async, { req("root", String), req("packageManager", String) } },
        { "dev_server_status", Async, {} },
        { "stop_dev_server", Async, {} },
        { "reap_orphan_dev_server", Async, {} },
        { "dev_server_log", Sync, {} },
        { "run_astro_sync", Async, { req("root", String), req("packageManager", String) } },
        { "git_status", Async, { req("root", String), opt("content", String) } },
        { "git_sync", Async, { req("root", String), req("message", String), opt("only", StringList) } },
        { "git_pull", Async, { req("root", String) } },
        { "git_remote_status", Async, { req("root", String), req("fetch", Bool) } },
        { "git_repo_programs", Async, { req("root", String) } },
        { "git_answer_programs", Async, { req("root", String), opt("allow", Bool) } },
        { "git_cancel", Sync, {} },
        // Astro project.
        { "resolve_content_root", Async, { req("dir", String) } },
        { "detect_project", Sync, { req("vault", String) } },
        { "learn_project", Async, { req("vault", String), req("projectRoot", String) } },
        { "read_astro_schemas", Async, { req("projectRoot", String) } },
        { "scan_components", Async, { req("projectRoot", String), opt("componentsDir", String) } },
        { "resolve_site_configs", Sync, { req("vault", String), req("projectRoot", String), opt("configFileRel", String) } },
        { "scan_site_config", Sync, { req("path", String) } },
        { "patch_site_config", Sync, { req("path", String), req("key", String), req("value", String), req("valueKind", String) } },
        { "probe_routes", Blocking, { req("base", String), req("routes", StringList) } },
        // Theme updates.
        { "theme_detect", Async, { req("root", String), opt("choice", String) } },
        { "theme_check", Blocking, { req("root", String), opt("choice", String) } },
        { "theme_prepare", Blocking, { req("root", String), opt("choice", String), opt("content", String) } },
        { "theme_apply", Async, { req("root", String) } },
        { "theme_pending", Async, { req("root", String) } },
        { "theme_run", Blocking, { req("root", String), req("packageManager", String), req("step", String) } },
        { "theme_finish", Async,
            { req("root", String), req("touched", StringList), req("added", StringList), req("message", String) } },
        { "theme_undo", Async,
            { req("root", String), req("before", String), req("touched", StringList), req("added", StringList),
                req("committed", Bool), req("message", String) } },
    };
}

}

std::span<CommandEntry const> command_table()
{
    // Built on the first call; the language runs this initialization once even when several
    // threads arrive together. The vector is const and does not grow afterwards, so a queued job
    // can keep the `CommandEntry const*` it got from `find_command`, and the rules span inside an
    // `Args` keeps pointing at a live row.
    static std::vector<CommandEntry> const table = build_table();
    return table;
}

// Names match exactly, case included. An unknown one gives null, which `bind` turns into an
// exception and `answer_call` into an error reply. The length test is tied to the table:
// `open_url` has 8 characters and `find_folder_note_repairs` has 24, so a row with a shorter or
// longer name needs wider bounds, or it could be neither bound nor called.
CommandEntry const* find_command(std::string_view name)
{
    // Every name is 8 to 24 characters long; anything else cannot match.
    if (name.size() < 8 || name.size() > 24)
        return nullptr;
    auto table = command_table();
    auto it = std::ranges::find(table, name, &CommandEntry::name);
    // The span is local but looks into the static vector, so the address stays good after this
    // function ends.
    return it == table.end() ? nullptr : &*it;
}

}
