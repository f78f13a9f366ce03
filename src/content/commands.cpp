/*
 * Connects command names to the content functions. Each handler pulls its arguments out of the
 * call by name, converts them where the function needs another type, and wraps what the function
 * returns as a command result. The handlers capture nothing, so no state passes from one call to
 * the next through them. The command and argument strings are the contract with the callers:
 * renaming one here without the other side breaks that command at run time, not at compile time.
 */
#include "content/image_download.hpp"
#include "content/image_files.hpp"
#include "content/rewrite_links.hpp"
#include "content/scan_links.hpp"
#include "content/search_notes.hpp"
#include "content/spelling.hpp"
#include "content/stock_search.hpp"
#include "content/styles.hpp"
#include "content/tags.hpp"
#include "lib/dispatcher.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {

namespace {

// A value that is not a boolean is stored as false instead of failing the command, so {"a": true,
// "b": 1} gives a = true and b = false. The key is kept in both cases. A JSON null has no items
// and gives an empty map.
std::map<std::string, bool> bool_map(nlohmann::json const& object)
{
    std::map<std::string, bool> map;
    for (auto const& [key, value] : object.items())
        map.emplace(key, value.is_boolean() && value.get<bool>());
    return map;
}

}

void bind_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("scan_links", [](Call const& call) -> CommandResult {
        auto routes = site_routes_from_json(call.args.json("routes"));
        // Routes that cannot be read end the command with their own error before the vault is
        // scanned.
        if (!routes)
            return std::unexpected(routes.error());
        return to_command_result(scan_links(call.args.string("vault"), *routes));
    });
    dispatcher.bind("rewrite_links", [](Call const& call) {
        auto const from = call.args.optional_string("oldAddress");
        auto const to = call.args.optional_string("newAddress");
        // The address change needs both ends. With just one of them given, the rewrite runs as if
        // neither had been sent.
        auto const address = from && to ? std::optional(AddressChange { *from, *to }) : std::nullopt;
        return to_command_result(
            rewrite_links(call.args.string("vault"), call.args.string("oldRel"), call.args.string("newRel"), address));
    });
    dispatcher.bind("list_tags", [](Call const& call) { return to_command_result(list_tags(call.args.string("vault"))); });
    dispatcher.bind("rename_tag", [](Call const& call) {
        return to_command_result(rename_tag(call.args.string("vault"), call.args.string("from"), call.args.string("to")));
    });
    dispatcher.bind("search_notes", [](Call const& call) {
        return to_command_result(search_notes(call.args.string("vault"), call.args.string("query"), call.args.number("limit")));
    });
    dispatcher.bind("spell_check", [](Call const& call) { return to_command_result(spell_check(call.args.string_list("words"))); });
    dispatcher.bind("spell_suggest", [](Call const& call) { return to_command_result(spell_suggest(call.args.string("word"))); });
    dispatcher.bind("spell_add", [](Call const& call) { return to_command_result(spell_add(call.args.string("word"))); });
    // The list of words has no error case to translate, so it is turned into JSON directly instead
    // of going through to_command_result.
    dispatcher.bind("spell_user_words", [](Call const&) { return CommandResult(nlohmann::json(spell_user_words())); });
    dispatcher.bind("spell_remove", [](Call const& call) { return to_command_result(spell_remove(call.args.string("word"))); });
    dispatcher.bind("import_image", [](Call const& call) {
        return to_command_result(import_image(call.args.string("vault"), call.args.string("relDir"),
            call.args.string("nameHint"), call.args.string("sourceAbs")));
    });
    dispatcher.bind("download_image", [](Call const& call) {
        // No timeout is passed, so the default of 30 seconds declared with download_image applies
        // to the whole download.
        return to_command_result(download_image(call.args.string("vault"), call.args.string("relDir"),
            call.args.string("nameHint"), call.args.string("url")));
    });
    // The bytes cross the bridge as base64 text.
    dispatcher.bind("overwrite_image", [](Call const& call) {
        return to_command_result(overwrite_image(call.args.string("vault"), call.args.string("path"), call.args.bytes("bytes")));
    });
    dispatcher.bind("search_stock_images", [](Call const& call) {
        // The designated initializers must keep the order in which the request type declares its
        // fields, or this does not compile. The page number is cast to 32 unsigned bits, which the
        // braces would otherwise reject as a narrowing conversion.
        return to_command_result(search_stock_images({
            .provider = call.args.string("provider"),
            .query = call.args.string("query"),
            .page = static_cast<std::uint32_t>(call.args.number("page")),
            .orientation = call.args.string("orientation"),
            .api_key = call.args.string("apiKey"),
            .proxy = call.args.string("proxy"),
        }));
    });
    dispatcher.bind("snippets_dir", [](Call const& call) { return to_command_result(snippets_dir(call.args.string("vault"))); });
    dispatcher.bind("list_css_snippets", [](Call const& call) {
        // The overrides arrive as a JSON object and go through bool_map, so a malformed entry
        // counts as false.
        return to_command_result(list_css_snippets(call.args.string("vault"), bool_map(call.args.json("overrides"))));
    });
    dispatcher.bind("list_stylesheets", [](Call const& call) {
        return to_command_result(list_stylesheets(call.args.string("vault"), call.args.string("projectRoot")));
    });
}

}
