/*
 * Publishes the theme update operations as named commands. Each handler reads its arguments from
 * the call by name, hands them to the update code and turns the outcome into a JSON value or an
 * error. The handlers capture nothing and keep no state, so what one step must tell a later one
 * travels through the caller's arguments or is held by the functions behind the commands.
 */
#include "lib/dispatcher.hpp"
#include "theme_update/apply.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/finish.hpp"
#include "theme_update/latest_release.hpp"
#include "theme_update/prepare.hpp"
#include "theme_update/run_step.hpp"

#include <nlohmann/json.hpp>

namespace velk::theme_update {

void bind_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("theme_detect", [](Call const& call) -> CommandResult {
        auto theme = theme_detect(call.args.string("root"), call.args.optional_string("choice"));
        if (!theme)
            return std::unexpected(std::move(theme).error());
        // The result has two layers: the outer one carries an error, the inner one is empty when
        // no theme was recognised. An empty inner value is a success and goes out as JSON null,
        // which lets the caller tell "no theme" from a failed lookup.
        return *theme ? nlohmann::json(**theme) : nlohmann::json(nullptr);
    });
    dispatcher.bind("theme_check", [](Call const& call) {
        return to_command_result(check(call.args.string("root"), call.args.optional_string("choice")));
    });
    dispatcher.bind("theme_prepare", [](Call const& call) {
        return to_command_result(prepare(call.args.string("root"), call.args.optional_string("choice"),
            call.args.optional_string("content")));
    });
    dispatcher.bind("theme_apply", [](Call const& call) { return to_command_result(theme_apply(call.args.string("root"))); });
    dispatcher.bind("theme_pending", [](Call const& call) -> CommandResult {
        auto pending = theme_pending(call.args.string("root"));
        if (!pending)
            return std::unexpected(std::move(pending).error());
        // Nothing pending is likewise a success, sent as null.
        return *pending ? nlohmann::json(**pending) : nlohmann::json(nullptr);
    });
    dispatcher.bind("theme_run", [](Call const& call) {
        return to_command_result(
            run_step(call.args.string("root"), call.args.string("packageManager"), call.args.string("step")));
    });
    dispatcher.bind("theme_finish", [](Call const& call) {
        return to_command_result(theme_finish(call.args.string("root"), call.args.string_list("touched"),
            call.args.string_list("added"), call.args.string("message")));
    });
    dispatcher.bind("theme_undo", [](Call const& call) {
        return to_command_result(theme_undo(call.args.string("root"), call.args.string("before"),
            call.args.string_list("touched"), call.args.string_list("added"), call.args.boolean("committed"),
            call.args.string("message")));
    });
}

}
