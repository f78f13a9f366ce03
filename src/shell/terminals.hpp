#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Opening a project folder in a terminal emulator, from a fixed table of Linux terminals.
namespace velk::shell {

// One terminal Velk knows how to start in a folder.
struct Terminal {
    // What the interface sends and what `open_terminal` answers; also the program's name on the search path.
    std::string_view id;
    // The arguments that make it start in the folder; "{dir}" stands for the folder. Every terminal is also
    // started with the folder as its working folder, which is all some of them (xterm) go by.
    std::vector<std::string_view> arguments;
};

// The table, in the order terminals are tried when none is named.
std::span<Terminal const> terminal_table();

// Opens `dir` (which must pass `resolve_in_project` and be a folder, else "not a directory") in a terminal
// and answers the terminal's id. `app`, when it holds more than white space, names the only terminal to try
// (ASCII case ignored, a trailing ".desktop" dropped); a name not in the table fails with "\"{app}\" is not
// a terminal Velk can open. Use one of: {ids}.". Without it every terminal is tried in table order.
// Programs are looked up in `search_path` (absolute entries only). A terminal that cannot be started, or
// that exits with an error within half a second, is passed over; when none opens the failure is
// "could not open a terminal ({id}: {reason})" with the last reason, where one from an installed terminal
// (what it wrote on standard error) outranks a later "not installed".
std::expected<std::string, std::string> open_terminal(std::string const& dir, std::optional<std::string> const& app,
    std::string_view search_path);

}
