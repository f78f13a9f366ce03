// velk-cmd: runs the interface's commands without a window, for development and tests.
//
//   velk-cmd [--grant DIR]... [--events SECONDS] COMMAND 'JSON-ARGS' [COMMAND 'JSON-ARGS']...
//   velk-cmd --describe-commands
//
// JSON-ARGS written "@FILE" are read from FILE: a base64 payload of megabytes does not fit in one
// command-line argument.
//
// Prints each result as one line of JSON; on an error prints the message on stderr and exits 1.
// With --events, stays alive that long after the last command and prints each event as
// "event NAME JSON". --describe-commands prints the command table as JSON, so the interface's client can
// be checked against it.

#include "app/all_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/base64.hpp"
#include "lib/dispatcher.hpp"
#include "lib/json_depth.hpp"
#include "lib/events.hpp"
#include "lib/folder_grant_hook.hpp"
#include "site/git_watch.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex output_mutex;

int usage()
{
    std::cerr << "usage: velk-cmd [--grant DIR]... [--events SECONDS] COMMAND 'JSON-ARGS' [COMMAND 'JSON-ARGS']...\n"
                 "       velk-cmd --describe-commands\n";
    return 2;
}

std::string_view type_name(velk::ArgType type)
{
    switch (type) {
    case velk::ArgType::String: return "string";
    case velk::ArgType::Bool: return "bool";
    case velk::ArgType::U32: return "u32";
    case velk::ArgType::Size: return "size";
    case velk::ArgType::Json: return "json";
    case velk::ArgType::StringList: return "stringList";
    case velk::ArgType::BoolMap: return "boolMap";
    case velk::ArgType::Bytes: return "bytes";
    }
    return "unknown";
}

// Every command with its arguments: [{"name", "args": [{"key", "type", "optional"}]}], in table order.
nlohmann::json describe_commands()
{
    auto commands = nlohmann::json::array();
    for (auto const& command : velk::command_table()) {
        auto args = nlohmann::json::array();
        for (auto const& rule : command.args)
            args.push_back({ { "key", rule.key }, { "type", type_name(rule.type) }, { "optional", rule.optional } });
        commands.push_back({ { "name", command.name }, { "args", std::move(args) } });
    }
    return commands;
}

// Watchers and pools may still be running once commands have run; leave without unwinding them.
[[noreturn]] void finish(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

// Ended by a signal, velk-cmd ends every git it started, with the helpers git started, then lets the signal
// end it as before.
extern "C" void end_on_signal(int signal)
{
    velk::site::stop_git_at_exit();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A number of seconds, zero or more, written in full; nothing on anything else.
std::optional<double> parse_seconds(std::string const& text)
{
    char* end = nullptr;
    double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e6)
        return std::nullopt;
    return seconds;
}

}

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    for (int ending : { SIGTERM, SIGINT, SIGHUP })
        std::signal(ending, end_on_signal);
    if (argc == 2 && std::string_view(argv[1]) == "--describe-commands") {
        std::cout << describe_commands().dump(2) << "\n";
        return 0;
    }
    std::vector<std::string> grants;
    double event_seconds = 0;
    int i = 1;
    for (; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--grant" && i + 1 < argc)
            grants.push_back(argv[++i]);
        else if (option == "--events" && i + 1 < argc) {
            auto seconds = parse_seconds(argv[++i]);
            if (!seconds)
                return usage();
            event_seconds = *seconds;
        } else
            break;
    }
    if (i >= argc)
        return usage();

    velk::AppContext app;
    velk::Dispatcher dispatcher(app);
    velk::bind_all_commands(dispatcher);
    if (event_seconds > 0) {
        velk::set_event_sink([](std::string_view name, std::string const& payload) {
            std::scoped_lock lock(output_mutex);
            std::cout << "event " << name << ' ' << payload << std::endl;
        });
    }
    for (auto const& folder : grants)
        velk::grant_picked_folder(folder);

    for (; i < argc; i += 2) {
        std::string name = argv[i];
        nlohmann::json args = nlohmann::json::object();
        if (i + 1 < argc) {
            std::string_view text = argv[i + 1];
            std::string contents;
            if (text.starts_with('@')) {
                std::ifstream file(std::string(text.substr(1)), std::ios::binary);
                if (!file) {
                    std::cerr << "velk-cmd: cannot read the arguments of " << name << " from " << text.substr(1) << '\n';
                    finish(2);
                }
                contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                text = contents;
            }
            auto parsed = velk::parse_json_within(text, velk::max_json_depth + velk::json_call_depth);
            if (!parsed) {
                std::cerr << "velk-cmd: the arguments of " << name << " are not JSON: " << parsed.error() << '\n';
                finish(2);
            }
            args = std::move(*parsed);
        }
        auto result = dispatcher.invoke_and_wait(name, args);
        std::scoped_lock lock(output_mutex);
        if (!result) {
            std::cerr << result.error() << std::endl;
            finish(1);
        }
        std::cout << velk::bytes_as_base64(std::move(*result)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    }
    if (event_seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(event_seconds));
    finish(0);
}
