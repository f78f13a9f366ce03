#include "shell/start_options.hpp"

#include <algorithm>
#include <string_view>

namespace velk::shell {

namespace {

std::string trim(std::string_view text)
{
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return std::string(text);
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
    if (open_vault_env) {
        if (auto value = trim(open_vault_env); !value.empty())
            return value;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument == "--vault")
            return i + 1 < arguments.size() ? non_empty(trim(arguments[i + 1])) : std::nullopt;
        if (argument.starts_with("--vault="))
            return non_empty(trim(argument.substr(8)));
    }
    return std::nullopt;
}

bool is_additional_window(std::span<std::string const> arguments)
{
    return std::ranges::find(arguments, "--new-window") != arguments.end();
}

bool automation_enabled(std::span<std::string const> arguments)
{
    return std::ranges::find(arguments, "--automation") != arguments.end();
}

}
