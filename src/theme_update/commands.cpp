#include "lib/dispatcher.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/latest_release.hpp"
#include "theme_update/run_step.hpp"

#include <nlohmann/json.hpp>

namespace velk::theme_update {

void bind_commands(Dispatcher& dispatcher)
{
    dispatcher.bind("theme_detect", [](Call const& call) -> CommandResult {
        auto theme = theme_detect(call.args.string("root"), call.args.optional_string("choice"));
        if (!theme)
            return std::unexpected(std::move(theme).error());
        return *theme ? nlohmann::json(**theme) : nlohmann::json(nullptr);
    });
    dispatcher.bind("theme_check", [](Call const& call) {
        return to_command_result(check(call.args.string("root"), call.args.optional_string("choice")));
    });
    dispatcher.bind("theme_run", [](Call const& call) {
        return to_command_result(
            run_step(call.args.string("root"), call.args.string("packageManager"), call.args.string("step")));
    });
}

}
