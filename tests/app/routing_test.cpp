#include "app/all_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// A well-typed value for an argument. Every path is the test's own folder, which was never picked: the
// commands that act on the desktop, a site or the network refuse it before doing anything, while their
// bindings still read every key they use.
json value_of(velk::ArgType type, std::string const& folder)
{
    switch (type) {
    case velk::ArgType::String: return folder;
    case velk::ArgType::Bool: return false;
    case velk::ArgType::U32:
    case velk::ArgType::Size: return 1;
    case velk::ArgType::Json: return json::object();
    case velk::ArgType::StringList: return json::array();
    case velk::ArgType::BoolMap: return json::object();
    case velk::ArgType::Bytes: return "AAH+/w==";
    }
    return nullptr;
}

}

// Every command that is built reads only keys its row declares: a key read by mistake (a typo, a renamed
// argument) makes the call fail here instead of reading null in the app.
TEST(Routing, EveryCommandRunsOnceWithWellTypedArguments)
{
    velk::test::AppDataHome home;
    velk::test::TempFolder vault;
    velk::AppContext app;
    velk::Dispatcher dispatcher { app };
    velk::bind_all_commands(dispatcher);
    // The update check runs too: against a closed loopback port, never the internet.
    velk::test::ScopedEnv feed { "VELK_TEST_UPDATE_FEED", "https://127.0.0.1:1/latest.json" };
    for (auto const& command : velk::command_table()) {
        SCOPED_TRACE(std::string(command.name));
        json args = json::object();
        for (auto const& rule : command.args)
            args[std::string(rule.key)] = value_of(rule.type, vault.path().string());
        auto result = dispatcher.invoke_and_wait(std::string(command.name), args);
        if (result || result.error() == fmt::format("The command {} is not available in this version of Velk.", command.name))
            continue;
        EXPECT_FALSE(result.error().starts_with("invalid args")) << result.error();
        EXPECT_FALSE(result.error().starts_with("Velk ran into")) << result.error();
    }
}
