/*
 * Answers start-up questions from the environment value and arguments handed in, keeping no state,
 * so repeated calls with the same input agree.
 */
#include "shell/start_options.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <string_view>

namespace velk::shell {

namespace {

std::string trim(std::string_view text)
{
    return std::string(text::trim_unicode_space(text));
}

std::optional<std::string> non_empty(std::string value)
{
    if (value.empty())
        return std::nullopt;
    return value;
}

}

std::optional<std::string> startup_vault_path(char const* open_vault_env, std::span<std::string const> arguments)
{
    // A value that is not text (not UTF-8) cannot name a folder the interface can show: the arguments decide.
    if (open_vault_env && text::is_valid_utf8(open_vault_env)) {
        // A value of only white space counts as unset and falls through to the arguments.
        if (auto value = trim(open_vault_env); !value.empty())
            return value;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // The word after the option is taken whatever it is; as the last argument the option names
        // nothing, and later ones are not searched.
        if (argument == "--vault")
            return i + 1 < arguments.size() ? non_empty(trim(arguments[i + 1])) : std::nullopt;
        // The prefix is 8 characters long, so "--vault=/a b" gives "/a b".
        if (argument.starts_with("--vault="))
            return non_empty(trim(argument.substr(8)));
    }
    return std::nullopt;
}

bool is_additional_window(std::span<std::string const> arguments)
{
    // Matches the whole argument only.
    return std::ranges::find(arguments, "--new-window") != arguments.end();
}

bool automation_enabled(std::span<std::string const> arguments)
{
    return std::ranges::find(arguments, "--automation") != arguments.end();
}

}
