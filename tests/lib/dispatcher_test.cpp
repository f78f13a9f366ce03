/*
 * Checks the path of a command from its name and JSON arguments to its one answer. The dispatcher
 * looks the name up in the command table, checks the arguments against that row, and only then
 * runs the bound handler; a failure at any of these steps comes back as an error text. Tests bind
 * small handlers of their own to count runs or record threads, or bind the real commands.
 * invoke_and_wait returns the answer directly, while answer_call hands it to a callback that may
 * run on another thread.
 */
#include "app/all_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "support/scoped_env.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

using nlohmann::json;

namespace {

// Gives each test its own dispatcher with nothing bound, so a test must bind the handlers it wants
// to reach.
class DispatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Commands that keep state must not touch the real app data folder.
        data_home = std::filesystem::temp_directory_path() / ("velk-dispatch-" + std::to_string(::getpid()));
        // The process id in the folder's name keeps test programs running at the same time apart.
        std::filesystem::create_directories(data_home);
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(data_home); }

    std::filesystem::path data_home;
    velk::AppContext app;
    // Built from `app`, so it must be declared after it; it is then also destroyed first.
    velk::Dispatcher dispatcher { app };
};

// A value of the wrong type for every argument type, so a call is refused before anything runs.
json wrong_value(velk::ArgType type)
{
    // A number is wrong for a string argument, and this text is wrong for the other types except
    // Json, which accepts any value.
    return type == velk::ArgType::String ? json(12) : json("wrong");
}

TEST(CommandTable, HoldsEveryCommandOnceAndKeepsNetworkWorkOnTheBlockingPool)
{
    std::set<std::string_view> names;
    // insert reports false for a name already in the set, which exposes a duplicate row.
    for (auto const& command : velk::command_table())
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
    // The update check reads the release feed, so it waits on the network like the others.
    EXPECT_EQ((std::set<std::string_view> { "probe_routes", "download_image", "search_stock_images", "theme_check",
                  "theme_prepare", "theme_run", "check_for_update" }),
        [] {
            // The whole set is compared, so making another command Blocking, or taking one off the
            // pool, fails here until the list is changed too.
            std::set<std::string_view> pool;
            for (auto const& command : velk::command_table())
                if (command.kind == velk::CommandKind::Blocking)
                    pool.insert(command.name);
            return pool;
        }());
}

TEST_F(DispatcherTest, RoutesEveryCommandName)
{
    velk::bind_all_commands(dispatcher);
    // The update check, which takes no arguments, runs: it asks a closed loopback port, never the internet.
    velk::test::ScopedEnv feed { "VELK_TEST_UPDATE_FEED", "https://127.0.0.1:1/latest.json" };
    for (auto const& command : velk::command_table()) {
        SCOPED_TRACE(std::string(command.name));
        // Where the command takes arguments, send one of the wrong type: the answer then proves the call
        // reached the command's own argument rules without running anything.
        json args = json::object();
        // One bad key is enough, because arguments are checked in table order and the first is the
        // one reported.
        if (!command.args.empty())
            args[std::string(command.args.front().key)] = wrong_value(command.args.front().type);
        auto result = dispatcher.invoke_and_wait(std::string(command.name), args);
        // A Json argument cannot have the wrong type, so for such a command the exact error is not
        // predicted.
        if (!command.args.empty() && command.args.front().type != velk::ArgType::Json) {
            ASSERT_FALSE(result.has_value());
            EXPECT_TRUE(result.error().starts_with(fmt::format("invalid args `{}` for command `{}`: ", command.args.front().key, command.name)))
                << result.error();
        }
        if (!result) {
            // A command may fail here for other reasons; only the answer for an unknown name would
            // show that it was not routed.
            EXPECT_NE(result.error(), fmt::format("Command {} not found", command.name));
        }
    }
}

TEST_F(DispatcherTest, RefusesUnknownNamesAsSent)
{
    struct Row {
        std::string name;
    };
    // A different case, a trailing space, an empty name and an overlong one: names are matched
    // exactly, without trimming, and the error repeats them as they were sent.
    for (auto const& row : std::vector<Row> { { "List_vault" }, { "list_vault " }, { "nope" }, { "" },
             { "a_command_name_that_is_far_too_long" } }) {
        SCOPED_TRACE(row.name);
        auto result = dispatcher.invoke_and_wait(row.name, json::object());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), "Command " + row.name + " not found");
    }
}

TEST_F(DispatcherTest, ChecksArgumentsBeforeRunning)
{
    std::atomic<int> runs = 0;
    // Shared by all the bindings below, so one counter shows whether any handler ran.
    auto counting = [&](velk::Call const&) -> velk::CommandResult {
        ++runs;
        return nullptr;
    };
    dispatcher.bind("search_notes", counting);
    dispatcher.bind("read_note", counting);
    dispatcher.bind("git_sync", counting);
    dispatcher.bind("write_binary_file", counting);
    dispatcher.bind("list_css_snippets", counting);

    struct Row {
        char const* name;
        json args;
        char const* error;
    };
    // Each row breaks one rule and gives the full message. The messages name the key and the
    // command, and for a value inside a list or an object also say where it was found. A required
    // key set to null counts as missing.
    std::vector<Row> rows {
        { "search_notes", { { "vault", "/v" }, { "query", "q" }, { "limit", "10" } },
            "invalid args `limit` for command `search_notes`: expected a whole number, found a string" },
        { "search_notes", { { "vault", "/v" }, { "query", "q" }, { "limit", -1 } },
            "invalid args `limit` for command `search_notes`: expected a whole number, found a negative number" },
        { "search_notes", { { "vault", "/v" }, { "query", "q" }, { "limit", 2.5 } },
            "invalid args `limit` for command `search_notes`: expected a whole number, found a number with a fraction" },
        { "read_note", { { "vault", "/v" } },
            "invalid args `path` for command `read_note`: command read_note missing required key path" },
        { "read_note", { { "vault", "/v" }, { "path", nullptr } },
            "invalid args `path` for command `read_note`: command read_note missing required key path" },
        // Keys are decoded in the table's order: the first bad one is named.
        { "read_note", { { "path", 1 } },
            "invalid args `vault` for command `read_note`: command read_note missing required key vault" },
        { "git_sync", { { "root", "/r" }, { "message", "m" }, { "only", json::array({ "a", 2 }) } },
            "invalid args `only` for command `git_sync`: in the list: expected a string, found a whole number" },
        { "write_binary_file", { { "vault", "/v" }, { "relDir", "" }, { "name", "a.png" }, { "bytes", json::array({ 1, 2 }) } },
            "invalid args `bytes` for command `write_binary_file`: expected base64 text, found a list" },
        { "list_css_snippets", { { "vault", "/v" }, { "overrides", { { "a.css", "yes" } } } },
            "invalid args `overrides` for command `list_css_snippets`: at key \"a.css\": expected a boolean, found a string" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.args.dump());
        auto result = dispatcher.invoke_and_wait(row.name, row.args);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), row.error);
    }
    // Every row was refused before its handler was called.
    EXPECT_EQ(runs, 0);

    // The same command with proper base64 text gets through, which shows that the zero above was
    // not due to a handler that was never connected.
    auto accepted = dispatcher.invoke_and_wait("write_binary_file",
        { { "vault", "/v" }, { "relDir", "" }, { "name", "a.png" }, { "bytes", "aGVsbG8=" } });
    EXPECT_TRUE(accepted.has_value());
    EXPECT_EQ(runs, 1);
}

TEST_F(DispatcherTest, TreatsAbsentAndNullOptionalKeysAlike)
{
    dispatcher.bind("list_vault", [](velk::Call const& call) -> velk::CommandResult {
        // Gives an empty optional both for a missing key and for null, so the handler cannot tell
        // the two apart.
        auto hidden = call.args.optional_boolean("includeHidden");
        return hidden ? json(*hidden) : json("none");
    });
    auto absent = dispatcher.invoke_and_wait("list_vault", { { "path", "/v" } });
    auto null = dispatcher.invoke_and_wait("list_vault", { { "path", "/v" }, { "includeHidden", nullptr } });
    auto given = dispatcher.invoke_and_wait("list_vault", { { "path", "/v" }, { "includeHidden", true } });
    ASSERT_TRUE(absent && null && given);
    EXPECT_EQ(*absent, "none");
    EXPECT_EQ(*null, "none");
    // Makes sure that a value that was really sent is not dropped as well.
    EXPECT_EQ(*given, true);
}

TEST_F(DispatcherTest, AnswersEveryCallExactlyOnce)
{
    dispatcher.bind("scan_notes", [](velk::Call const&) -> velk::CommandResult { throw std::runtime_error("boom"); });
    std::atomic<int> replies = 0;
    // One slot for each call: the callbacks may run on different threads and must not write to the
    // same string.
    std::vector<std::string> errors(3);
    auto record = [&](int slot) {
        return [&, slot](velk::CommandResult result) {
            if (!result)
                errors[slot] = result.error();
            // Counted only after the error is stored, so once the test sees three replies the
            // texts are complete.
            ++replies;
        };
    };
    // An async command whose arguments fail to decode, one that throws, and an unknown name.
    dispatcher.answer_call("git_pull", json::object(), record(0));
    dispatcher.answer_call("scan_notes", { { "vault", "/v" } }, record(1));
    dispatcher.answer_call("Scan_notes", json::object(), record(2));
    // Waits up to about a second, 200 rounds of 5 ms, and stops as soon as the three replies are
    // in.
    for (int i = 0; i < 200 && replies < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Leaves time for a surplus reply to arrive; without this pause a call answered twice could go
    // unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(replies, 3);
    EXPECT_EQ(errors[0], "invalid args `root` for command `git_pull`: command git_pull missing required key root");
    EXPECT_EQ(errors[1], "Velk ran into a problem in scan_notes: boom");
    EXPECT_EQ(errors[2], "Command Scan_notes not found");
}

TEST_F(DispatcherTest, AnswersUnbuiltCommandsWithAMessage)
{
    // Nothing is bound to theme_apply here, yet the answer differs from the one for an unknown
    // name.
    auto result = dispatcher.invoke_and_wait("theme_apply", { { "root", "/r" } });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "The command theme_apply is not available in this version of Velk.");
}

TEST_F(DispatcherTest, RevealWithoutAWindowSaysSo)
{
    velk::bind_all_commands(dispatcher);
    // The default-built AppContext was never given a window, so the real handler has nothing to
    // show and must answer with an error.
    auto result = dispatcher.invoke_and_wait("reveal_window", json::object());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Velk has no window to show.");
}

}

TEST_F(DispatcherTest, RefusesANulInAnyPathOrNameBeforeRunning)
{
    std::atomic<int> runs = 0;
    auto counting = [&](velk::Call const&) -> velk::CommandResult {
        ++runs;
        return nullptr;
    };
    // The length is given explicitly, because a string built from "\0" alone would stop at the NUL
    // and be empty.
    std::string const nul("\0", 1);
    struct Row {
        char const* name;
        json args;
        char const* key;
    };
    // In the first row the full text ends in ".md", but a system call that takes a C string would
    // stop at the NUL and open "/v/package.json". The check therefore covers names, folders, slugs
    // and the items of a list, and the error names the key that holds the NUL.
    std::vector<Row> const rows {
        { "recreate_note", { { "vault", "/v" }, { "path", "/v/package.json" + nul + ".md" }, { "content", "x" } }, "path" },
        { "create_note_file", { { "vault", "/v" }, { "path", "/v/run.sh" + nul + ".md" }, { "content", "x" } }, "path" },
        { "write_note", { { "vault", "/v" + nul }, { "path", "/v/a.md" }, { "content", "x" } }, "vault" },
        { "create_note", { { "vault", "/v" }, { "name", "a" + nul + "b" } }, "name" },
        { "create_folder", { { "vault", "/v" }, { "relDir", "a" + nul }, { "name", "b" } }, "relDir" },
        { "write_data_file", { { "vault", "/v" }, { "relPath", "d.json" + nul }, { "content", "{}" } }, "relPath" },
        { "rename_note", { { "vault", "/v" }, { "path", "/v/a.md" }, { "newSlug", "b" + nul } }, "newSlug" },
        { "git_sync", { { "root", "/r" }, { "message", "m" }, { "only", json::array({ "a.md", "b" + nul }) } }, "only" },
        { "open_terminal", { { "dir", "/r" }, { "app", "xterm" + nul } }, "app" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // Bound before each call, so that a row slipping past the check would raise the counter
        // instead of going unseen.
        dispatcher.bind(row.name, counting);
        auto result = dispatcher.invoke_and_wait(row.name, row.args);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), fmt::format("invalid args `{}` for command `{}`: a path or name cannot hold a NUL character",
                                      row.key, row.name));
    }
    EXPECT_EQ(runs, 0);

    // Text that is not a name may hold any character.
    auto content = dispatcher.invoke_and_wait("write_note", { { "vault", "/v" }, { "path", "/v/a.md" }, { "content", "a" + nul } });
    EXPECT_TRUE(content.has_value());
    // The count goes from 0 to 1: the `content` key is exempt, and the handler bound for the
    // write_note row above has run.
    EXPECT_EQ(runs, 1);
}

TEST_F(DispatcherTest, NoAnswerNamesAnInternalExceptionType)
{
    // Throws bad_alloc directly, while the next handler fails in another way; both must give the
    // same plain message.
    dispatcher.bind("scan_notes", [](velk::Call const&) -> velk::CommandResult { throw std::bad_alloc(); });
    dispatcher.bind("read_notes", [](velk::Call const&) -> velk::CommandResult {
        std::string text;
        // Asking for more than max_size makes reserve throw std::length_error, not bad_alloc.
        text.reserve(text.max_size() + 1);
        return nullptr;
    });
    for (auto name : { "scan_notes", "read_notes" }) {
        auto result = dispatcher.invoke_and_wait(name, { { "vault", "/v" } });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), fmt::format("Velk ran out of memory in {}.", name));
    }
}

// A binding that reads a key its table row does not declare fails its call, even when the caller sent that
// key: the table and the binding disagree, and the interface would be sending the wrong name.
TEST_F(DispatcherTest, ABindingThatReadsAnUndeclaredKeyFails)
{
    dispatcher.bind("read_note", [](velk::Call const& call) -> velk::CommandResult {
        (void)call.args.string("vault");
        // The read of `vault` passes because the table declares it. This one fails the call, and
        // the dispatcher turns that into the error text checked below.
        return call.args.string("file");
    });
    // Both required keys are sent, so the call passes the argument check and the failure comes
    // from inside the handler.
    auto result = dispatcher.invoke_and_wait("read_note", { { "vault", "/v" }, { "path", "a.md" }, { "file", "a.md" } });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Velk ran into a problem in read_note: the command reads `file`, which its table row does not declare");
}

// The writes of a note and its recovery copies leave the caller's thread, yet run one after the other in the
// order they were asked for: a slow first write is never overtaken by the next.
TEST_F(DispatcherTest, RunsOrderedWritesOffTheCallersThreadInOrder)
{
    std::mutex mutex;
    std::vector<std::string> ran;
    std::set<std::thread::id> threads;
    // The first write is slowed by 60 ms, which gives the later ones every chance to overtake it
    // if they were not queued.
    auto record = [&](velk::Call const& call) -> velk::CommandResult {
        if (call.args.string("path") == "first")
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // Guards `ran` and `threads`, since handlers that wrongly ran in parallel would otherwise
        // corrupt them. It is taken after the sleep, so that the lock itself does not force the
        // order.
        std::scoped_lock lock(mutex);
        ran.push_back(call.args.string("path"));
        threads.insert(std::this_thread::get_id());
        return nullptr;
    };
    dispatcher.bind("write_note", record);
    dispatcher.bind("recreate_note", record);
    // This command has no `path` argument, so it records a fixed word to mark its place in the
    // order.
    dispatcher.bind("save_recovery_data", [&](velk::Call const&) -> velk::CommandResult {
        std::scoped_lock lock(mutex);
        ran.push_back("copy");
        threads.insert(std::this_thread::get_id());
        return nullptr;
    });
    std::atomic<int> replies = 0;
    auto count = [&](velk::CommandResult) { ++replies; };
    // Three different commands are mixed on purpose: they must share one queue, not have one each.
    dispatcher.answer_call("write_note", { { "vault", "/v" }, { "path", "first" }, { "content", "a" } }, count);
    dispatcher.answer_call("save_recovery_data", { { "value", json::object() } }, count);
    dispatcher.answer_call("recreate_note", { { "vault", "/v" }, { "path", "second" }, { "content", "b" } }, count);
    dispatcher.answer_call("write_note", { { "vault", "/v" }, { "path", "third" }, { "content", "c" } }, count);
    // Handlers run on this thread would have finished before answer_call returned, making the
    // count 4 already. The 60 ms pause keeps the first write busy while the calls are queued.
    EXPECT_LT(replies, 4) << "an ordered write ran on the caller's thread";
    // Waits up to about two seconds. A reply follows its handler, so after the fourth one `ran`
    // and `threads` no longer change and can be read without the lock.
    for (int i = 0; i < 400 && replies < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(replies, 4);
    EXPECT_EQ(ran, (std::vector<std::string> { "first", "copy", "second", "third" }));
    // All four ran on one thread, and the next line makes sure that it is not the caller's.
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}
