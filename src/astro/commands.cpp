// Binds the commands of the Astro project model.

#include "astro/component_scan.hpp"
#include "astro/content_root.hpp"
#include "astro/detect_project.hpp"
#include "astro/learn_project.hpp"
#include "astro/package_manager_probe.hpp"
#include "astro/route_probe.hpp"
#include "astro/schemas.hpp"
#include "astro/site_config.hpp"
#include "astro/site_config_patch.hpp"
#include "lib/dispatcher.hpp"

#include <nlohmann/json.hpp>

namespace velk::astro {

// Each handler reads its arguments by name, calls one function of the project model and turns the
// outcome into a command result. The command names and argument keys are the contract with the
// callers, so renaming one here means renaming it there too.
void bind_commands(Dispatcher& dispatcher)
{
    // The result has two layers: an error becomes a failed command, while a success that holds no
    // project becomes JSON null. Callers can so tell "nothing found" from "could not look". This
    // is why it does not go through `to_command_result`.
    dispatcher.bind("detect_project", [](Call const& call) -> CommandResult {
        auto const project = detect_project(call.args.string("vault"), package_manager_answers);
        if (!project)
            return std::unexpected(project.error());
        return *project ? nlohmann::json(**project) : nlohmann::json(nullptr);
    });
    dispatcher.bind("resolve_content_root",
        [](Call const& call) { return to_command_result(resolve_content_root(call.args.string("dir"))); });
    dispatcher.bind("learn_project", [](Call const& call) {
        return to_command_result(learn_project(call.args.string("vault"), call.args.string("projectRoot")));
    });
    dispatcher.bind("read_astro_schemas",
        [](Call const& call) { return to_command_result(read_astro_schemas(call.args.string("projectRoot"))); });
    // `componentsDir` is read as optional and handed on as such, so the choice of a fallback is
    // left to `scan_components`.
    dispatcher.bind("scan_components", [](Call const& call) {
        return to_command_result(scan_components(call.args.string("projectRoot"), call.args.optional_string("componentsDir")));
    });
    dispatcher.bind("resolve_site_configs", [](Call const& call) {
        return to_command_result(resolve_site_configs(call.args.string("vault"), call.args.string("projectRoot"),
            call.args.optional_string("configFileRel")));
    });
    dispatcher.bind("scan_site_config",
        [](Call const& call) { return to_command_result(scan_site_config(call.args.string("path"))); });
    // The new value travels as text, with `valueKind` passed beside it as a separate string.
    dispatcher.bind("patch_site_config", [](Call const& call) {
        return to_command_result(patch_site_config(call.args.string("path"), call.args.string("key"),
            call.args.string("value"), call.args.string("valueKind")));
    });
    dispatcher.bind("probe_routes", [](Call const& call) {
        return to_command_result(probe_routes(call.args.string("base"), call.args.string_list("routes")));
    });
}

}
