/*
 * Checks reading and updating the JSON settings files in a vault's .velk folder. A write applies
 * its updates to what the file holds, a null removing its key, and saves sorted text with a
 * schemaVersion; it answers true for a change, false for none and an error for a refusal. A file
 * that cannot be parsed reads as null data with a problem, and that same sentence refuses the
 * write. The fixture opens the vault as the project first, since a write to a vault outside it is
 * refused.
 */
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"
#include "vault/site_file_commands.hpp"
#include "vault/velk_json.hpp"
#include "vault/velk_json_text.hpp"

#include <cerrno>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace velk::vault;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::stat_of;
using velk::test::write_text;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Compared in full, both as the problem of a read and as the error of a write.
constexpr char const* conflict_sentence = ".velk/config.json has unresolved git merge conflict markers in it. Velk is "
                                          "using defaults and will not write to the file until the conflict is resolved.";

// A vault opened as the project, with its settings file at .velk/config.json.
class VelkJsonFiles : public ::testing::Test {
protected:
    // The scope is set while the vault folder does not exist yet; each test creates it, directly
    // or by writing a file in it.
    void SetUp() override { set_scope({ vault, std::nullopt }); }
    void TearDown() override { clear_scope(); }

    // The tests compare the answer with true or false because a bare truth check on an expected
    // only says that there was no error, so an unchanged file would pass it too.
    std::expected<bool, std::string> write(json updates, std::string const& rel = ".velk/config.json")
    {
        return write_velk_json(vault, rel, updates);
    }
    std::expected<VelkJson, std::string> read(std::string const& rel = ".velk/config.json")
    {
        return read_velk_json(vault, rel);
    }

    // vault is built from temp and file from vault, so this order has to stay.
    TempFolder temp;
    fs::path vault = temp.path() / "site";
    fs::path file = vault / ".velk/config.json";
};

}

// Keys are sorted at every level, so b and a swap inside z, while the array keeps its order.
// schemaVersion was not in the updates; it is added and takes its sorted place between a and z.
TEST_F(VelkJsonFiles, WritesSortedPrettyBytesWithTheVersion)
{
    fs::create_directories(vault);
    ASSERT_EQ(write({ { "z", { { "b", 1 }, { "a", json::array({ 1, "x" }) } } }, { "a", true } }), true);
    EXPECT_EQ(read_text(file), "{\n"
                               "  \"a\": true,\n"
                               "  \"schemaVersion\": 1,\n"
                               "  \"z\": {\n"
                               "    \"a\": [\n"
                               "      1,\n"
                               "      \"x\"\n"
                               "    ],\n"
                               "    \"b\": 1\n"
                               "  }\n"
                               "}\n");
    auto read_back = read();
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->data["z"]["b"], 1);
    EXPECT_FALSE(read_back->problem);
}

TEST_F(VelkJsonFiles, TheSameContentAnswersFalseAndLeavesTheFileAlone)
{
    fs::create_directories(vault);
    ASSERT_EQ(write({ { "a", 1 } }), true);
    // Two signs are compared because a save through a rename would give a new inode, and a save in
    // place a new modification time.
    auto before = stat_of(file);
    EXPECT_EQ(write({ { "a", 1 } }), false);
    auto after = stat_of(file);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(VelkJsonFiles, NullRemovesTheKeyAndACreatedFileAndFolderWhenEmpty)
{
    fs::create_directories(vault);
    ASSERT_EQ(write({ { "a", 1 }, { "b", 2 } }), true);
    ASSERT_EQ(write({ { "a", nullptr } }), true);
    EXPECT_EQ(read_text(file), "{\n  \"b\": 2,\n  \"schemaVersion\": 1\n}\n");
    // With b gone only schemaVersion would be left. An earlier write created this file, so the
    // file goes, and then the folder, which is empty by now.
    EXPECT_EQ(write({ { "b", nullptr } }), true);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(vault / ".velk"));
    // Nothing left to remove: no change.
    EXPECT_EQ(write({ { "b", nullptr } }), false);
    EXPECT_FALSE(fs::exists(vault / ".velk"));
}

TEST_F(VelkJsonFiles, ACreatedFileGoesButAFolderWithOtherEntriesStays)
{
    fs::create_directories(vault);
    ASSERT_EQ(write({ { "a", 1 } }), true);
    // A second file in .velk keeps the folder from being empty, so only config.json may go.
    write_text(vault / ".velk/types.json", "{\"schemaVersion\": 1, \"kept\": true}\n");
    ASSERT_EQ(write({ { "a", nullptr } }), true);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(vault / ".velk/types.json"));
}

TEST_F(VelkJsonFiles, AFileTheUserHadKeepsOnlyItsVersionWhenEmptied)
{
    // The file is put there without write(), so it counts as the user's own and is not deleted
    // when its last key goes.
    write_text(file, "{\"a\": 1}");
    ASSERT_EQ(write({ { "a", nullptr } }), true);
    EXPECT_EQ(read_text(file), "{\n  \"schemaVersion\": 1\n}\n");
    // The file already holds nothing but its version, so there is no change to save.
    EXPECT_EQ(write({ { "a", nullptr } }), false);
}

TEST_F(VelkJsonFiles, FilesVelkCannotUnderstandAreReadAsDefaultsAndNeverWritten)
{
    // In the broken JSON row the closing brace is the seventh character of {"a": }, hence column
    // 7. The byte-order mark row shows that a marker still counts when those three bytes precede
    // it on the first line. The deeply nested row has balanced brackets and would otherwise be
    // valid, so it is the depth limit of 128 that refuses it.
    struct Row {
        char const* name;
        std::string text;
        std::string problem;
    } const rows[] {
        { "conflict markers", "{\n<<<<<<< HEAD\n  \"a\": 1\n=======\n  \"a\": 2\n>>>>>>> theirs\n}\n", conflict_sentence },
        { "marker after a byte-order mark", "\xEF\xBB\xBF>>>>>>> x\n{}", conflict_sentence },
        { "broken JSON", "{\"a\": }",
            ".velk/config.json is not valid JSON (parse error at line 1, column 7: syntax error while parsing value - "
            "unexpected '}'; expected '[', '{', or a literal). Velk is using defaults and has left the file alone." },
        { "a list", "[1, 2]",
            ".velk/config.json is valid JSON but not an object, so Velk cannot read it. Velk is using defaults and "
            "has left the file alone." },
        { "not UTF-8", "{\"a\": \"\xff\"}",
            ".velk/config.json could not be read (it is not UTF-8 text). Velk is using defaults and will not write "
            "to the file." },
        { "nested too deep", "{\"a\": " + std::string(20'000, '[') + std::string(20'000, ']') + "}",
            ".velk/config.json is not valid JSON (nested more than 128 levels deep). Velk is using defaults and has "
            "left the file alone." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(file, row.text);
        auto read_back = read();
        // The read itself succeeds: a file that cannot be understood is an answer with a problem,
        // not an error.
        ASSERT_TRUE(read_back);
        EXPECT_TRUE(read_back->data.is_null());
        EXPECT_EQ(read_back->problem, row.problem);
        EXPECT_EQ(write({ { "a", 3 } }), std::unexpected(row.problem));
        // The bytes must be unchanged after the refused write, so that the user can still repair
        // the file.
        EXPECT_EQ(read_text(file), row.text);
    }
}

// Here a problem comes together with data, so a caller must not take a problem to mean that
// nothing was read. The write refuses with a sentence of its own, unlike the files that cannot be
// parsed.
TEST_F(VelkJsonFiles, ANewerSchemaIsReadButNeverWritten)
{
    std::string const text = "{\"schemaVersion\": 2, \"a\": 1}";
    write_text(file, text);
    auto read_back = read();
    ASSERT_TRUE(read_back);
    EXPECT_EQ(read_back->data, json({ { "schemaVersion", 2 }, { "a", 1 } }));
    EXPECT_EQ(read_back->problem, ".velk/config.json was written by a newer version of Velk (schema 2). Velk is "
                                  "reading what it understands and will not write to the file.");
    EXPECT_EQ(write({ { "b", 1 } }),
        std::unexpected(std::string(".velk/config.json was written by a newer version of Velk (schema 2), so Velk will "
                                    "not overwrite it.")));
    EXPECT_EQ(read_text(file), text);

    // Only a non-negative whole number is a version; anything else reads as 1 and is rewritten as 1.
    for (auto const* version : { "\"2\"", "2.0", "-3" }) {
        SCOPED_TRACE(version);
        // The first value carries its own quotes, so the file holds the string "2" and not a
        // number. Doubled braces are how fmt prints a single one.
        write_text(file, fmt::format("{{\"schemaVersion\": {}}}", version));
        EXPECT_FALSE(read()->problem);
        EXPECT_EQ(write({ { "b", 1 } }), true);
        EXPECT_EQ(read_text(file), "{\n  \"b\": 1,\n  \"schemaVersion\": 1\n}\n");
    }
}

TEST_F(VelkJsonFiles, MissingAndBlankFilesReadAsNothingAndWriteAsNew)
{
    fs::create_directories(vault);
    auto missing = read();
    ASSERT_TRUE(missing);
    // A missing problem becomes a JSON null, not an absent key.
    EXPECT_EQ(json(*missing), json({ { "data", nullptr }, { "problem", nullptr } }));
    // A byte-order mark alone counts as blank too, so neither text is reported as broken JSON.
    for (auto const* blank : { " \n\t", "\xEF\xBB\xBF" }) {
        write_text(file, blank);
        EXPECT_EQ(json(*read()), json({ { "data", nullptr }, { "problem", nullptr } }));
        EXPECT_EQ(write({ { "a", 1 } }), true);
        EXPECT_EQ(read_text(file), "{\n  \"a\": 1,\n  \"schemaVersion\": 1\n}\n");
    }
}

TEST_F(VelkJsonFiles, OnlyPathsUnderDotVelkEndingInJsonAreAccepted)
{
    fs::create_directories(vault);
    // The ending is matched by case, .. is refused even though the path ends in .json, and .velkx
    // shows that the folder name has to match as a whole.
    for (auto const* rel : { ".velk/config.JSON", "config.json", ".velk/../x.json", ".velk/types.yaml", ".velkx/a.json" }) {
        SCOPED_TRACE(rel);
        auto expected = std::unexpected(fmt::format("not a .velk JSON path: {}", rel));
        EXPECT_EQ(read(rel), expected);
        EXPECT_EQ(write({ { "a", 1 } }, rel), expected);
    }
    // Backslashes separate folders, so this lands in .velk/sub, which the write creates. Repeating
    // it finds the same file and answers false.
    EXPECT_EQ(write({ { "a", 1 } }, R"(.velk\sub\config.json)"), true);
    EXPECT_TRUE(fs::exists(vault / ".velk/sub/config.json"));
    EXPECT_EQ(write({ { "a", 1 } }, R"(.velk\sub\config.json)"), false);
    EXPECT_EQ(write(json::array({ 1 })), std::unexpected(std::string("updates must be a JSON object")));
}

TEST_F(VelkJsonFiles, ADotVelkLinkedOutOfTheSiteIsRefused)
{
    fs::create_directories(vault);
    write_text(temp / "elsewhere/config.json", "{\"secret\": 1}");
    fs::create_symlink(temp / "elsewhere", vault / ".velk");
    EXPECT_EQ(read(), std::unexpected(std::string("path escapes vault")));
    EXPECT_EQ(write({ { "a", 1 } }), std::unexpected(std::string("path escapes vault")));
    // new.json does not exist, so it has no location of its own to resolve; the refusal has to
    // come from where its folder leads.
    EXPECT_EQ(write({ { "a", 1 } }, ".velk/new.json"), std::unexpected(std::string("path escapes vault")));
    EXPECT_EQ(read_text(temp / "elsewhere/config.json"), "{\"secret\": 1}");
    EXPECT_FALSE(fs::exists(temp / "elsewhere/new.json"));
}

TEST_F(VelkJsonFiles, AVaultOutsideTheOpenProjectIsRefused)
{
    fs::create_directories(temp / "other");
    EXPECT_EQ(write_velk_json(temp / "other", ".velk/config.json", { { "a", 1 } }),
        std::unexpected(std::string("That location is outside the open project.")));
    // The refusal comes before anything is created, so not even an empty .velk is left behind.
    EXPECT_FALSE(fs::exists(temp / "other/.velk"));
}

// A write reads the file, adds its key and saves the whole text. If two overlapped, the later save
// would drop the key of the earlier one, so the final count shows whether writes take turns.
TEST_F(VelkJsonFiles, ConcurrentWritesOfOneFileLoseNoUpdate)
{
    fs::create_directories(vault);
    std::vector<std::jthread> writers;
    for (int w = 0; w < 8; ++w) {
        // w is captured by value because the loop changes it while the threads run.
        writers.emplace_back([this, w] {
            for (int i = 0; i < 10; ++i)
                EXPECT_TRUE(write({ { fmt::format("w{}-{}", w, i), i } }));
        });
    }
    // Destroying a jthread joins it, so every write has finished before the read below.
    writers.clear();
    auto read_back = read();
    ASSERT_TRUE(read_back);
    // 8 writers with 10 distinct keys each make 80, and schemaVersion is one more: 81.
    EXPECT_EQ(read_back->data.size(), 8u * 10u + 1u);
}

TEST_F(VelkJsonFiles, CommandsAnswerThroughTheDispatcher)
{
    fs::create_directories(vault);
    // Declared before the dispatcher built on it, so it is destroyed after it.
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 2, 1);
    bind_site_file_commands(dispatcher);
    json const args { { "vault", vault.string() }, { "relPath", ".velk/types.json" } };
    auto with_updates = args;
    with_updates["updates"] = { { "kinds", json::array({ "post" }) } };
    EXPECT_EQ(dispatcher.invoke_and_wait("write_velk_json", with_updates), json(true));
    // The inner braces around "post" make a one-element array, equal to the one written above.
    EXPECT_EQ(dispatcher.invoke_and_wait("read_velk_json", args),
        json({ { "data", { { "kinds", { "post" } }, { "schemaVersion", 1 } } }, { "problem", nullptr } }));
}

TEST(VelkJsonReadProblem, NamesWhyAFileCouldNotBeRead)
{
    // The two busy codes come from different error categories and must still give the same reason.
    // The last row has no error code at all: the bytes were read but are not UTF-8.
    struct Row {
        std::error_code error;
        bool not_utf8;
        char const* reason;
    } const rows[] {
        { std::make_error_code(std::errc::device_or_resource_busy), false, "another program has it open" },
        { std::error_code(ETXTBSY, std::system_category()), false, "another program has it open" },
        { std::make_error_code(std::errc::permission_denied), false, "Permission denied (os error 13)" },
        { {}, true, "it is not UTF-8 text" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.reason);
        EXPECT_EQ(velk_json_read_problem(".velk/types.json", { .error = row.error, .not_utf8 = row.not_utf8 }),
            fmt::format(".velk/types.json could not be read ({}). Velk is using defaults and will not write to the file.",
                row.reason));
    }
}

// A json string can hold any bytes; they are checked as UTF-8 only when the value is turned into
// text. The bad byte therefore shows up after the update was accepted, and the file on disk must
// not have been touched by then.
TEST_F(VelkJsonFiles, AnUpdateTheWriterRefusesFailsWithTheWritersWordsAndLeavesTheFile)
{
    fs::create_directories(vault);
    ASSERT_EQ(write({ { "a", 1 } }), true);
    auto before = read_text(file);
    EXPECT_EQ(write({ { "b", "\xff" } }), std::unexpected(std::string("invalid UTF-8 byte at index 0: 0xFF")));
    EXPECT_EQ(read_text(file), before);
}
