/*
 * Connects command names to the vault functions that carry them out. Each handler reads its
 * arguments from the call by key, runs one function and turns the answer into a CommandResult,
 * mostly through to_command_result. The handlers capture nothing, so all they work with comes from
 * the call. The command names and argument keys are the contract with callers, and renaming one
 * here breaks them.
 */
#include "vault/file_command_bindings.hpp"

#include "lib/dispatcher.hpp"
#include "vault/create_notes.hpp"
#include "vault/data_files.hpp"
#include "vault/folder_note_repairs.hpp"
#include "vault/folders_and_trash.hpp"
#include "vault/rename_entries.hpp"
#include "vault/save_image.hpp"

#include <nlohmann/json.hpp>

namespace velk::vault {

namespace {

// Keeps an absent argument apart from a given path, so the vault functions can tell whether a
// project root was sent.
std::optional<std::filesystem::path> optional_path(Call const& call, std::string_view key)
{
    auto text = call.args.optional_string(key);
    if (!text)
        return std::nullopt;
    return std::filesystem::path(*text);
}

}

void bind_file_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("create_note", [](Call const& call) {
        return to_command_result(create_note(call.args.string("vault"), call.args.string("name")));
    });
    dispatcher.bind("create_note_at", [](Call const& call) {
        // Designated initializers must follow the order in which NewEntry declares its fields, so
        // a new field has to be added at the same place here. The three flags may be left out of
        // the call and then count as false, as in the struct's own defaults.
        return to_command_result(create_note_at({
            .vault = call.args.string("vault"),
            .folder = call.args.string("folder"),
            .slug = call.args.string("slug"),
            .file_organization = call.args.string("fileOrganization"),
            .index_file_name = call.args.string("indexFileName"),
            .content = call.args.string("content"),
            .extension = call.args.optional_string("extension"),
            .collection_folder = call.args.optional_boolean("collectionFolder").value_or(false),
            .nest = call.args.optional_boolean("nest").value_or(false),
            .keep_name = call.args.optional_boolean("keepName").value_or(false),
        }));
    });
    dispatcher.bind("rename_note", [](Call const& call) {
        return to_command_result(rename_note(call.args.string("vault"), call.args.string("path"), call.args.string("newSlug")));
    });
    dispatcher.bind("rename_folder", [](Call const& call) {
        return to_command_result(rename_folder(call.args.string("vault"), call.args.string("path"), call.args.string("newName")));
    });
    dispatcher.bind("create_folder", [](Call const& call) {
        return to_command_result(create_folder(call.args.string("vault"), call.args.string("relDir"), call.args.string("name")));
    });
    dispatcher.bind("trash_path", [](Call const& call) {
        return to_command_result(trash_path(call.args.string("vault"), call.args.string("path")));
    });
    // This search covers the whole vault, while repair_folder_note below works on one named
    // folder. Both get the index file name from the caller.
    dispatcher.bind("find_folder_note_repairs", [](Call const& call) {
        return to_command_result(find_folder_note_repairs(call.args.string("vault"), call.args.string("indexFileName")));
    });
    dispatcher.bind("repair_folder_note", [](Call const& call) {
        return to_command_result(
            repair_folder_note(call.args.string("vault"), call.args.string("folder"), call.args.string("indexFileName")));
    });
    // The two data-file commands take a path relative to the vault under "relPath". The text and
    // byte commands after them use "path" with an optional "projectRoot", so the keys are not
    // interchangeable.
    dispatcher.bind("read_data_file", [](Call const& call) {
        return to_command_result(read_data_file(call.args.string("vault"), call.args.string("relPath")));
    });
    dispatcher.bind("write_data_file", [](Call const& call) {
        return to_command_result(write_data_file(call.args.string("vault"), call.args.string("relPath"), call.args.string("content")));
    });
    // Leaving out "expected" gives a plain save; sending it asks for the checked write, whose
    // answer carries the new stamp.
    dispatcher.bind("write_text_file", [](Call const& call) {
        return to_command_result(write_text_file(call.args.string("vault"), call.args.string("path"), call.args.string("content"),
            optional_path(call, "projectRoot"), call.args.optional_string("expected")));
    });
    // Answered as bytes: the window's byte route sends them as they are, JSON text carries them as base64.
    dispatcher.bind("read_file_bytes", [](Call const& call) -> CommandResult {
        auto bytes = read_file_bytes(call.args.string("vault"), call.args.string("path"), optional_path(call, "projectRoot"));
        // This handler builds its result by hand, because to_command_result is not told that the
        // string holds raw bytes. The return type is spelled out since the two returns differ in
        // type.
        if (!bytes)
            return std::unexpected(std::move(bytes).error());
        // The binary type needs a vector of unsigned bytes, so the contents are copied into one; a
        // char of -1 becomes 255. As a JSON string they would have to be valid UTF-8, which an
        // image is not.
        return nlohmann::json::binary(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    });
    // The command name differs from the function behind it: the work is done by save_image_unique,
    // and the contents arrive through the bytes accessor, not as a string.
    dispatcher.bind("write_binary_file", [](Call const& call) {
        return to_command_result(save_image_unique(call.args.string("vault"), call.args.string("relDir"),
            call.args.string("name"), call.args.bytes("bytes")));
    });
    // The one command here that takes no vault, as path_exists checks against the open project. It
    // has no error case: a path outside the project is answered with false.
    dispatcher.bind("path_exists", [](Call const& call) -> CommandResult {
        return nlohmann::json(path_exists(call.args.string("path")));
    });
}

}
