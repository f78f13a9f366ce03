/*
 * Covers the settings file, a JSON document that prefs_get reads and prefs_set merges into. The
 * tests plant file content, call one or both functions, and then compare the raw text, because
 * layout, key order and file mode are part of what is kept. They also separate content that is set
 * aside and replaced from content that makes both functions refuse. The last test forks writers to
 * check that a read and its write are not split by another process.
 */
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "shell/os_command_bindings.hpp"
#include "shell/prefs.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::shell;
using velk::test::mode_of;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Prefs : public ::testing::Test {
protected:
    fs::path file() const { return home.folder() / "velk-prefs.json"; }

    // The names of the files set aside in the app data folder.
    std::vector<std::string> set_aside() const
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(home.folder())) {
            // Only this prefix is fixed; what follows carries the time at which the file was set
            // aside.
            if (entry.path().filename().string().starts_with("velk-prefs.json.unreadable-"))
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    velk::test::AppDataHome home;
};

}

TEST_F(Prefs, NoFileReadsAsAnEmptyObjectAndTheFirstSetCreatesAPrivateFile)
{
    EXPECT_EQ(prefs_get(), json::object());
    ASSERT_TRUE(prefs_set({ { "settings", { { "scheme", "dark" } } } }));
    EXPECT_EQ(read_text(file()), "{\n  \"settings\": {\n    \"scheme\": \"dark\"\n  }\n}\n");
    EXPECT_EQ(mode_of(file()), 0600u);
    EXPECT_EQ(mode_of(home.folder()), 0700u);
}

TEST_F(Prefs, MergesTopLevelKeysAndSortsEveryLevel)
{
    write_text(file(), "{\"b\": 1, \"a\": {\"y\": 1, \"x\": 2}, \"gone\": 5}");
    // The merge goes one level deep and null is an ordinary value: "gone" stays in the file as
    // null and is not removed. The keys of "c" are given as z, m and come out as m, z, while the
    // list keeps its order 3, 2.
    ASSERT_TRUE(prefs_set({ { "c", { { "z", 1 }, { "m", json::array({ 3, 2 }) } } }, { "gone", nullptr } }));
    EXPECT_EQ(read_text(file()), "{\n"
                                 "  \"a\": {\n"
                                 "    \"x\": 2,\n"
                                 "    \"y\": 1\n"
                                 "  },\n"
                                 "  \"b\": 1,\n"
                                 "  \"c\": {\n"
                                 "    \"m\": [\n"
                                 "      3,\n"
                                 "      2\n"
                                 "    ],\n"
                                 "    \"z\": 1\n"
                                 "  },\n"
                                 "  \"gone\": null\n"
                                 "}\n");
}

TEST_F(Prefs, AListReplacesTheWholeFile)
{
    write_text(file(), "{\"a\": 1}");
    // There are no keys to merge when one side is a list, so the new value replaces the old one,
    // here and again when an object follows the list.
    ASSERT_TRUE(prefs_set(json::array({ "x", 1 })));
    EXPECT_EQ(prefs_get(), json::array({ "x", 1 }));
    ASSERT_TRUE(prefs_set({ { "a", 2 } }));
    EXPECT_EQ(prefs_get(), json({ { "a", 2 } }));
}

TEST_F(Prefs, ALeadingByteOrderMarkIsSkippedByBothCommands)
{
    // The three bytes are the UTF-8 byte order mark. They are not written back: the text after the
    // set starts with the brace.
    write_text(file(), "\xEF\xBB\xBF{\"a\": 1}\n");
    EXPECT_EQ(prefs_get(), json({ { "a", 1 } }));
    ASSERT_TRUE(prefs_set({ { "b", 2 } }));
    EXPECT_EQ(read_text(file()), "{\n  \"a\": 1,\n  \"b\": 2\n}\n");
    EXPECT_TRUE(set_aside().empty());
}

TEST_F(Prefs, AnUnparsableFileIsSetAsideBeforeTheWrite)
{
    std::string const broken = "{\"settings\": {\"scheme\": \"dark\"";
    write_text(file(), broken);
    // Taken before the set, so that the time in the new file name must lie between this reading
    // and the one made after it.
    auto const before = std::time(nullptr);
    ASSERT_FALSE(prefs_get());
    ASSERT_TRUE(prefs_set({ { "fresh", true } }));
    EXPECT_EQ(read_text(file()), "{\n  \"fresh\": true\n}\n");
    auto names = set_aside();
    ASSERT_EQ(names.size(), 1u);
    // What is left of the name after the prefix is a count of whole seconds, on the same scale as
    // std::time.
    auto seconds = std::stoll(names[0].substr(std::string("velk-prefs.json.unreadable-").size()));
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, std::time(nullptr));
    EXPECT_EQ(read_text(home.folder() / names[0]), broken);

    // A second one in the same second keeps the first.
    write_text(file(), "also broken");
    ASSERT_TRUE(prefs_set({ { "fresh", false } }));
    EXPECT_EQ(set_aside().size(), 2u);
}

TEST_F(Prefs, BlankAndNonUtf8Files)
{
    // Blank text does not parse, so the read fails, but a set still works and starts from nothing.
    write_text(file(), " \n ");
    EXPECT_FALSE(prefs_get());
    ASSERT_TRUE(prefs_set({ { "a", 1 } }));
    EXPECT_EQ(prefs_get(), json({ { "a", 1 } }));

    // Not UTF-8 is unreadable, not unparsable: refused by both, neither set aside nor written.
    std::string const latin1 = "{\"name\": \"Andr\xe9\"}";
    // In Latin-1 é is the single byte 0xE9. In UTF-8 that byte opens a sequence of three, and the
    // quote after it cannot continue one.
    write_text(file(), latin1);
    EXPECT_EQ(prefs_get(), std::unexpected(std::string("the file is not UTF-8 text")));
    // The set puts the reason that prefs_get returns bare into a full sentence.
    EXPECT_EQ(prefs_set({ { "a", 2 } }),
        std::unexpected(std::string("Velk could not read its settings file (the file is not UTF-8 text).")));
    EXPECT_EQ(read_text(file()), latin1);
    EXPECT_TRUE(set_aside().empty());
}

TEST_F(Prefs, CommandsAnswerThroughTheDispatcher)
{
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 1, 1);
    bind_os_commands(dispatcher);
    // The new settings travel under the argument "value". A set has nothing to return, so its
    // answer is null.
    EXPECT_EQ(dispatcher.invoke_and_wait("prefs_set", { { "value", { { "lastVault", "/v" } } } }), json(nullptr));
    EXPECT_EQ(dispatcher.invoke_and_wait("prefs_get", json::object()), json({ { "lastVault", "/v" } }));
}

TEST_F(Prefs, AValueTheWriterRefusesFailsWithTheWritersWordsAndLeavesTheFile)
{
    write_text(file(), "{\"a\": 1}\n");
    EXPECT_EQ(prefs_set({ { "b", "\xff" } }), std::unexpected(std::string("invalid UTF-8 byte at index 0: 0xFF")));
    // Compared as text and not parsed, so that even a rewrite of the same data in the indented
    // layout would show.
    EXPECT_EQ(read_text(file()), "{\"a\": 1}\n");
}

// Two windows are two processes: each sets its own keys many times over, and no key is lost between a
// read and the other's write.
TEST_F(Prefs, TwoProcessesSettingKeysAtOnceLoseNone)
{
    constexpr int processes = 2;
    constexpr int keys_each = 150;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which runs no destructors or exit handlers. With a
        // normal return it would carry on in its copy of the test and tear down the fixture that
        // the parent still uses.
        if (child == 0) {
            // A failed set is not reported from here; its key is then missing from the parent's
            // count.
            for (int k = 0; k < keys_each; ++k)
                (void)prefs_set({ { "p" + std::to_string(p) + "-" + std::to_string(k), k } });
            ::_exit(0);
        }
        children.push_back(child);
    }
    // Both children have to be collected before the read below, or it could see a file that is
    // still being filled.
    for (auto child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto prefs = prefs_get();
    ASSERT_TRUE(prefs);
    // The names, from p0-0 to p1-149, are all different, so 2 times 150 sets must leave 300 keys.
    // If one process wrote back an older state, the other's key would be gone and the count lower.
    EXPECT_EQ(prefs->size(), static_cast<std::size_t>(processes * keys_each));
}
