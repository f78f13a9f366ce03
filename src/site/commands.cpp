#include "lib/dispatcher.hpp"
#include "site/git_publish.hpp"
#include "site/git_pull.hpp"
#include "site/git_remote_status.hpp"
#include "site/git_status.hpp"

#include <nlohmann/json.hpp>

namespace velk::site {

void bind_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("git_status", [](Call const& call) {
        return to_command_result(git_status(call.args.string("root"), call.args.optional_string("content")));
    });
    dispatcher.bind("git_sync", [](Call const& call) {
        return to_command_result(git_sync(call.args.string("root"), call.args.string("message"),
            call.args.optional_string_list("only")));
    });
    dispatcher.bind("git_pull", [](Call const& call) { return to_command_result(git_pull(call.args.string("root"))); });
    dispatcher.bind("git_remote_status", [](Call const& call) {
        return to_command_result(git_remote_status(call.args.string("root"), call.args.boolean("fetch")));
    });
}

}
