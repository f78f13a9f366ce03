/*
 * Connects command names to the vault functions that carry them out. Each handler bound here
 * captures nothing: it reads its arguments by name from the call, passes them to one function and
 * converts the outcome to a command result. The names and argument keys are therefore the contract
 * with whoever sends the calls, and renaming one here breaks its senders. Watch, site file and
 * file commands are bound by their own functions, called from here on the same dispatcher.
 */
#include "lib/dispatcher.hpp"
#include "vault/file_command_bindings.hpp"
#include "vault/frontmatter_edit.hpp"
#include "vault/grants.hpp"
#include "vault/list_vault.hpp"
#include "vault/note_commands.hpp"
#include "vault/note_text_updates.hpp"
#include "vault/notes_index.hpp"
#include "vault/site_file_commands.hpp"
#include "vault/watch_commands.hpp"

#include <nlohmann/json.hpp>

namespace velk::vault {

void bind_commands(Dispatcher& dispatcher)
{
    install_folder_grants();
    bind_watch_commands(dispatcher);

    dispatcher.bind("list_vault", [](Call const& call) {
        // A call that leaves out includeHidden is treated as false.
        return to_command_result(list_vault(call.args.string("path"), call.args.optional_boolean("includeHidden").value_or(false)));
    });
    dispatcher.bind("scan_notes", [](Call const& call) { return to_command_result(scan_notes(call.args.string("vault"))); });
    dispatcher.bind("read_notes", [](Call const& call) { return to_command_result(read_notes(call.args.string("vault"))); });
    // Answered as bytes: the window's byte route sends them as they are read, JSON text carries them as base64.
    dispatcher.bind("read_note_texts", [](Call const& call) -> CommandResult {
        // With `pieces` present the texts are written straight to it; otherwise they are gathered
        // into one buffer first. The lambda names its return type because its three returns have
        // different types, from which none could be deduced.
        if (call.pieces)
            return to_command_result(write_note_texts(call.args.string("vault"), call.args.optional_string("since"), *call.pieces));
        auto packed = read_note_texts(call.args.string("vault"), call.args.optional_string("since"));
        if (!packed)
            return std::unexpected(std::move(packed).error());
        // The buffer is moved, not copied, into a JSON binary value, which spares a second copy of
        // all the texts.
        return nlohmann::json::binary(std::move(*packed));
    });
    dispatcher.bind("read_note", [](Call const& call) {
        return to_command_result(read_note(call.args.string("vault"), call.args.string("path")));
    });
    dispatcher.bind("write_note", [](Call const& call) {
        return to_command_result(write_note(call.args.string("vault"), call.args.string("path"), call.args.string("content"),
            call.args.optional_string("expected")));
    });
    dispatcher.bind("write_note_change", [](Call const& call) {
        // The inner braces group the range and its replacement text; the two flags follow in the
        // order NoteChange declares them, so reordering its fields would silently swap them. Both
        // flags fall back to false when absent.
        auto change = NoteChange { { call.args.number("from"), call.args.number("to"), call.args.string("content") },
            call.args.optional_boolean("crlf").value_or(false), call.args.optional_boolean("bom").value_or(false) };
        // Here `expected` is read as a plain string, while write_note and recreate_note take it as
        // optional and pass its absence on.
        return to_command_result(write_note_change(call.args.string("vault"), call.args.string("path"), change,
            call.args.string("expected")));
    });
    dispatcher.bind("recreate_note", [](Call const& call) {
        return to_command_result(recreate_note(call.args.string("vault"), call.args.string("path"), call.args.string("content"),
            call.args.optional_string("expected")));
    });
    // An entry as the editor opens it: its text and the stamp its next write hands back.
    dispatcher.bind("read_entry", [](Call const& call) -> CommandResult {
        auto const project_root = call.args.optional_string("projectRoot");
        // A missing projectRoot stays an empty optional instead of becoming an empty path, so
        // read_entry can tell the two apart.
        return to_command_result(read_entry(call.args.string("vault"), call.args.string("path"),
            project_root ? std::optional<std::filesystem::path>(*project_root) : std::nullopt,
            call.args.optional_boolean("lossy").value_or(false)));
    });
    dispatcher.bind("create_note_file", [](Call const& call) {
        return to_command_result(create_note_file(call.args.string("vault"), call.args.string("path"), call.args.string("content")));
    });
    dispatcher.bind("update_frontmatter_value", [](Call const& call) {
        return to_command_result(update_frontmatter_value(call.args.string("vault"), call.args.string("path"), call.args.string("key"),
            call.args.json("value")));
    });
    bind_site_file_commands(dispatcher);
    bind_file_commands(dispatcher);
}

}
