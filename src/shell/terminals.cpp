/*
 * Opens a project folder in a terminal from a fixed table. open_terminal checks the folder, asks
 * candidates which table entries to try, and runs try_terminal on them in turn until one opens.
 * Each attempt finds the program, fills the folder into its arguments and watches the new process
 * briefly for an early error. The candidates are pointers into the table, which lives as long as
 * the process, so they stay valid between calls.
 */
#include "shell/terminals.hpp"

#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "platform/spawn.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace velk::shell {

namespace fs = std::filesystem;

namespace {

// Some terminals hand the folder to a running server and exit (gnome-terminal); most stay running as the
// window itself. Either way a terminal that cannot open (no display, a bad option) exits at once, so a
// short watch tells a failure from a success without waiting for the window to close.
constexpr std::chrono::milliseconds start_watch { 500 };

std::vector<std::string> arguments_for(Terminal const& terminal, std::string const& folder)
{
    std::vector<std::string> arguments;
    for (auto pattern : terminal.arguments) {
        std::string argument(pattern);
        // For /home/me/site, "--working-directory={dir}" becomes
        // "--working-directory=/home/me/site". The 5 is the length of "{dir}". The folder stays
        // within one argument, so spaces in it need no quoting.
        if (auto at = argument.find("{dir}"); at != std::string::npos)
            argument.replace(at, 5, folder);
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string normalised_name(std::string_view app)
{
    // Lower case comes first so the suffix matches in any case: "Konsole.Desktop" becomes
    // "konsole". The 8 is the length of ".desktop".
    auto name = text::ascii_lower(app);
    if (name.ends_with(".desktop"))
        name.resize(name.size() - 8);
    return name;
}

std::expected<std::vector<Terminal const*>, std::string> candidates(std::optional<std::string> const& app)
{
    std::vector<Terminal const*> chosen;
    auto named = app ? text::trim_unicode_space(*app) : std::string_view();
    // No app and a blank app mean the same: try the whole table, in order.
    if (named.empty()) {
        for (auto const& terminal : terminal_table())
            chosen.push_back(&terminal);
        return chosen;
    }
    auto name = normalised_name(named);
    for (auto const& terminal : terminal_table()) {
        // A named terminal is the only candidate, so its failure is reported rather than hidden by
        // another one opening.
        if (terminal.id == name)
            return std::vector<Terminal const*> { &terminal };
    }
    std::vector<std::string_view> ids;
    for (auto const& terminal : terminal_table())
        ids.push_back(terminal.id);
    return std::unexpected(
        fmt::format("\"{}\" is not a terminal Velk can open. Use one of: {}.", named, fmt::join(ids, ", ")));
}

// Why one terminal did not open.
struct Failure {
    std::string reason;
    // False when the program is not installed: a terminal that is installed but failed says more.
    bool installed { true };
};

// Starts one terminal; nothing when it opened.
std::optional<Failure> try_terminal(Terminal const& terminal, fs::path const& folder, std::string_view search_path)
{
    // The id doubles as the program name, so a table entry must use the name the program is
    // installed under.
    auto program = platform::find_program(terminal.id, search_path);
    if (!program)
        return Failure { files::system_error_text(std::make_error_code(std::errc::no_such_file_or_directory)), false };
    // The folder is given twice, in the arguments and as the working folder; xterm has no
    // arguments and relies on the second.
    platform::SpawnRequest request { *program, arguments_for(terminal, folder.string()), folder };
    auto started = platform::spawn_watched(request, start_watch);
    if (!started)
        return Failure { files::system_error_text(started.error()) };
    // No exit within the watch means the terminal is still running, and a clean exit means it
    // handed the work over; both count as opened.
    if (!*started || (*started)->success)
        return std::nullopt;
    // The output may hold any bytes, so it is made valid UTF-8 before it goes into the message.
    auto said = std::string(text::trim_unicode_space(text::lossy_utf8((*started)->error_output)));
    return Failure { said.empty() ? std::string("it stopped with an error") : said };
}

}

std::span<Terminal const> terminal_table()
{
    // The order is the order of preference when no app is named. Ids must be lower case, because
    // normalised_name lowers the name they are compared with.
    static std::vector<Terminal> const table {
        { "gnome-terminal", { "--working-directory={dir}" } },
        { "konsole", { "--workdir", "{dir}" } },
        { "xfce4-terminal", { "--working-directory={dir}" } },
        { "kitty", { "--directory", "{dir}" } },
        { "alacritty", { "--working-directory", "{dir}" } },
        { "wezterm", { "start", "--cwd", "{dir}" } },
        { "foot", { "--working-directory={dir}" } },
        { "xterm", {} },
    };
    return table;
}

std::expected<std::string, std::string> open_terminal(std::string const& dir, std::optional<std::string> const& app,
    std::string_view search_path)
{
    auto folder = VELK_TRY(vault::resolve_in_project(dir));
    std::error_code error;
    // A project path may also be a file, which cannot serve as a working folder.
    if (!fs::is_directory(folder, error))
        return std::unexpected(std::string("not a directory"));
    auto chosen = VELK_TRY(candidates(app));
    std::string last_failure;
    bool last_installed = false;
    for (auto const* terminal : chosen) {
        auto failure = try_terminal(*terminal, folder, search_path);
        if (!failure)
            return std::string(terminal->id);
        // The first failure is kept whatever it is. If gnome-terminal is missing, kitty fails and
        // xterm is missing, kitty's reason replaces the first and xterm's does not replace
        // kitty's.
        if (failure->installed || !last_installed) {
            last_failure = fmt::format("{}: {}", terminal->id, failure->reason);
            last_installed = failure->installed;
        }
    }
    return std::unexpected(fmt::format("could not open a terminal ({})", last_failure));
}

}
