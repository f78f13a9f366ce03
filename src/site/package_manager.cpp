/*
 * Finds out whether a site's package manager starts and whether its dependencies are in place, and
 * words the messages for when they are not. `package_manager_available` runs the tool once with
 * `--version` and sorts the outcome into success, not found, could not run, or started and failed;
 * the helpers above it supply the long "not found" text with an install hint for the tool in
 * question.
 */
#include "site/package_manager.hpp"

#include "files/error_text.hpp"
#include "platform/child_process.hpp"
#include "site/tool_env.hpp"
#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace velk::site {

namespace {

std::string install_hint(std::string_view pm)
{
    if (pm == "npm")
        return "install Node.js (for example with `sudo apt install nodejs npm`, or from nodejs.org)";
    if (pm == "bun")
        return "install Bun from bun.sh";
    // Every name other than npm and bun ends here, so pnpm and yarn share this hint; the name is
    // not checked against the supported list.
    return fmt::format("install Node.js and {0} (for example with `sudo apt install nodejs npm`, then `sudo npm install -g {0}`)", pm);
}

std::string not_found_text(std::string_view pm)
{
    return fmt::format("`{0}` was not found. The site preview runs your project's own dev server with {0}, the way a "
                       "terminal would. If `{0} --version` works in a terminal, quit and reopen Velk; otherwise {1}, or "
                       "choose another package manager in Settings → Content, then try again. Writing and publishing "
                       "work without it.",
        pm, install_hint(pm));
}

std::string_view trim_blank(std::string_view line)
{
    return text::trim_unicode_space(line);
}

}

bool is_supported_package_manager(std::string_view pm)
{
    constexpr std::array<std::string_view, 4> supported { "pnpm", "npm", "yarn", "bun" };
    return std::ranges::find(supported, pm) != supported.end();
}

std::expected<void, std::string> package_manager_available(std::string_view pm)
{
    // Only the exit status and standard error are looked at below, so the printed version is not
    // captured.
    platform::ChildRequest request { .program = std::string(pm), .arguments = { "--version" }, .capture_stdout = false };
    apply_tool_env(request);
    auto ran = platform::run_child(request);
    if (!ran) {
        if (ran.error() == std::errc::no_such_file_or_directory)
            return std::unexpected(not_found_text(pm));
        return std::unexpected(fmt::format("Could not run `{}`: {}", pm, files::system_error_text(ran.error())));
    }
    if (ran->status.success())
        return {};
    auto error = text::lossy_utf8(ran->standard_error);
    // A launch can succeed and the command still be missing, when whatever was started reports
    // that on standard error; this gets the same message as a failed launch.
    if (error.find("is not recognized") != std::string::npos)
        return std::unexpected(not_found_text(pm));
    std::string_view rest = error;
    // Quotes the first line that is not blank: "\nError: bad config\n  at x" is reported as
    // "Error: bad config". When standard error holds nothing but white space, the general message
    // after the loop is used.
    while (!rest.empty()) {
        auto end = std::min(rest.find('\n'), rest.size());
        auto line = trim_blank(rest.substr(0, end));
        if (!line.empty())
            return std::unexpected(fmt::format("`{}` is installed but did not start: {}", pm, line));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return std::unexpected(
        fmt::format("`{} --version` failed. Check that it works in a terminal in this project, then try again.", pm));
}

bool dependencies_installed(std::filesystem::path const& root)
{
    std::error_code error;
    auto folder = root;
    // Level 0 is the site folder itself and levels 1 to 5 its ancestors, since a workspace may
    // keep its packages in a folder further up. The error code overloads make a folder that cannot
    // be read count as one without the package, rather than throw.
    for (int level = 0; level < 6; ++level) {
        if (std::filesystem::exists(folder / "node_modules/astro", error))
            return true;
        // The parent of "/" is "/" again, so climbing stops there instead of checking the same
        // folder repeatedly.
        if (!folder.has_relative_path())
            break;
        folder = folder.parent_path();
    }
    return std::filesystem::is_directory(root / "node_modules", error);
}

std::string dependencies_missing_text(std::string_view pm, std::string_view root)
{
    return fmt::format("Dependencies missing. Run `{} install` in:\n{}", pm, root);
}

}
