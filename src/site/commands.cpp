/*
 * Exposes the git, dev-server and astro functions as named dispatcher commands. Each handler reads
 * its arguments by name, calls one function and turns the answer into a command result; the
 * dev-server handlers also pass on the server and log held by the app context.
 */
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "site/astro_sync.hpp"
#include "site/dev_server.hpp"
#include "site/dev_server_status.hpp"
#include "site/git_program_consent.hpp"
#include "site/git_publish.hpp"
#include "site/git_pull.hpp"
#include "site/git_remote_status.hpp"
#include "site/git_status.hpp"
#include "site/git_watch.hpp"

#include <nlohmann/json.hpp>

namespace velk::site {

void bind_commands(Dispatcher& dispatcher)
{
    // Functions that can fail go through to_command_result, while those without an error answer
    // build their JSON directly.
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
    dispatcher.bind("git_repo_programs", [](Call const& call) {
        return to_command_result(git_repo_programs(call.args.string("root")));
    });
    // "allow" may be absent, and that absence is handed on as it is rather than being turned into
    // false.
    dispatcher.bind("git_answer_programs", [](Call const& call) {
        return to_command_result(
            git_answer_programs(call.args.string("root"), call.args.optional_boolean("allow")));
    });
    // The explicit return type is needed because the body returns plain JSON, not a CommandResult;
    // null stands for "done, nothing to report".
    dispatcher.bind("git_cancel", [](Call const&) -> CommandResult {
        cancel_git_operations();
        return nlohmann::json(nullptr);
    });
    // The log goes in as the shared pointer itself, because the reader threads keep their own
    // share of it after this call returns.
    dispatcher.bind("start_dev_server", [](Call const& call) {
        return to_command_result(start_dev_server(*call.app.dev_server, call.app.dev_log, call.args.string("root"),
            call.args.string("packageManager")));
    });
    dispatcher.bind("dev_server_status", [](Call const& call) -> CommandResult {
        return nlohmann::json(dev_server_status(*call.app.dev_server, *call.app.dev_log));
    });
    dispatcher.bind("stop_dev_server", [](Call const& call) -> CommandResult {
        stop_dev_server(*call.app.dev_server, *call.app.dev_log);
        return nlohmann::json(nullptr);
    });
    dispatcher.bind("reap_orphan_dev_server", [](Call const&) -> CommandResult {
        return nlohmann::json(reap_orphan_dev_server());
    });
    dispatcher.bind("dev_server_log", [](Call const& call) -> CommandResult {
        return nlohmann::json(dev_server_log(*call.app.dev_log));
    });
    // Does not return before the astro process has ended, since run_astro_sync waits for it.
    dispatcher.bind("run_astro_sync", [](Call const& call) {
        return to_command_result(run_astro_sync(call.args.string("root"), call.args.string("packageManager")));
    });
}

}
