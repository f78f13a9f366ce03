/*
 * Binds the watcher's two calls to the dispatcher, both through one helper that turns a success
 * without a value into JSON null and passes a failure's message on as the error.
 */
#include "vault/watch_commands.hpp"

#include "lib/dispatcher.hpp"
#include "vault/watch.hpp"

#include <nlohmann/json.hpp>

namespace velk::vault {

namespace {

CommandResult null_or_message(std::expected<void, std::string> result)
{
    if (!result)
        return std::unexpected(std::move(result).error());
    return nlohmann::json(nullptr);
}

}

void bind_watch_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("watch_vault", [](Call const& call) { return null_or_message(watch_vault(call.args.string("vault"))); });
    dispatcher.bind("unwatch_vault", [](Call const&) { return null_or_message(unwatch_vault()); });
}

}
