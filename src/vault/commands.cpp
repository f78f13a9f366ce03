#include "lib/dispatcher.hpp"
#include "vault/frontmatter_edit.hpp"
#include "vault/grants.hpp"
#include "vault/list_vault.hpp"
#include "vault/note_commands.hpp"
#include "vault/notes_index.hpp"
#include "vault/site_file_commands.hpp"

#include <nlohmann/json.hpp>

namespace velk::vault {

namespace {

// A command's plain result as the interface receives it: the value as JSON, nothing as null.
template<typename T>
CommandResult reply(std::expected<T, std::string> result)
{
    if (!result)
        return std::unexpected(std::move(result).error());
    if constexpr (std::is_void_v<T>)
        return nlohmann::json(nullptr);
    else
        return nlohmann::json(std::move(result).value());
}

}

void bind_commands(Dispatcher& dispatcher)
{
    install_folder_grants();

    dispatcher.bind("list_vault", [](Call const& call) {
        return reply(list_vault(call.args.string("path"), call.args.optional_boolean("includeHidden").value_or(false)));
    });
    dispatcher.bind("scan_notes", [](Call const& call) { return reply(scan_notes(call.args.string("vault"))); });
    dispatcher.bind("read_notes", [](Call const& call) { return reply(read_notes(call.args.string("vault"))); });
    dispatcher.bind("read_note", [](Call const& call) {
        return reply(read_note(call.args.string("vault"), call.args.string("path")));
    });
    dispatcher.bind("write_note", [](Call const& call) {
        return reply(write_note(call.args.string("vault"), call.args.string("path"), call.args.string("content")));
    });
    dispatcher.bind("recreate_note", [](Call const& call) {
        return reply(recreate_note(call.args.string("vault"), call.args.string("path"), call.args.string("content")));
    });
    dispatcher.bind("create_note_file", [](Call const& call) {
        return reply(create_note_file(call.args.string("vault"), call.args.string("path"), call.args.string("content")));
    });
    dispatcher.bind("update_frontmatter_value", [](Call const& call) {
        return reply(update_frontmatter_value(call.args.string("vault"), call.args.string("path"), call.args.string("key"),
            call.args.json("value")));
    });
    bind_site_file_commands(dispatcher);
}

}
