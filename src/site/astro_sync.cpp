#include "site/astro_sync.hpp"

#include "files/error_text.hpp"
#include "platform/child_process.hpp"
#include "site/output_text.hpp"
#include "site/package_manager.hpp"
#include "site/tool_env.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <fmt/format.h>

namespace velk::site {

namespace {

// Nothing is downloaded behind the user's back: npm exec is told not to fetch a missing astro.
std::vector<std::string> sync_arguments(std::string const& pm)
{
    if (pm == "npm")
        return { "exec", "--no", "--", "astro", "sync" };
    if (pm == "pnpm")
        return { "exec", "astro", "sync" };
    if (pm == "yarn")
        return { "astro", "sync" };
    return { "x", "--no-install", "astro", "sync" };
}

// An indented "at ..." line of a JavaScript stack trace.
bool is_stack_frame(std::string_view line)
{
    auto const text = line.find_first_not_of(" \t");
    return text != 0 && text != std::string_view::npos && line.substr(text).starts_with("at ");
}

}

std::expected<std::string, std::string> run_astro_sync(std::string const& root, std::string const& package_manager)
{
    auto resolved = vault::resolve_in_project(root);
    if (!resolved)
        return std::unexpected(resolved.error());
    auto folder = text::lossy_utf8(resolved->native());
    if (!is_supported_package_manager(package_manager))
        return std::unexpected("unsupported package manager");
    if (auto available = package_manager_available(package_manager); !available)
        return std::unexpected(available.error());
    if (!dependencies_installed(*resolved))
        return std::unexpected(dependencies_missing_text(package_manager, folder));

    platform::ChildRequest request {
        .program = package_manager,
        .arguments = sync_arguments(package_manager),
        .working_dir = *resolved,
    };
    apply_package_manager_env(request, true);
    auto ran = platform::run_child(request);
    if (!ran)
        return std::unexpected(fmt::format("Could not start astro sync: {}", files::system_error_text(ran.error())));

    auto output = strip_ansi(text::lossy_utf8(ran->standard_output) + "\n" + text::lossy_utf8(ran->standard_error));
    auto lines = non_blank_lines(output);
    if (ran->status.success())
        return last_lines(lines, 3);
    // Stack frames would crowd astro's own report (its message and the file it failed on) out of the tail.
    std::erase_if(lines, is_stack_frame);
    return std::unexpected(last_lines(lines, 12));
}

}
