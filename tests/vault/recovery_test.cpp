#include "files/error_text.hpp"
#include "files/process_tag.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "support/temp_folder.hpp"
#include "vault/recovery.hpp"
#include "vault/site_file_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::vault;
using velk::files::own_process_tag;
using velk::test::mode_of;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Recovery : public ::testing::Test {
protected:
    fs::path folder() const { return home.folder() / "recovery"; }

    static json record(std::string const& path, std::string const& timestamp, json content = "text")
    {
        return { { "originalPath", path }, { "vault", "/sites/blog" }, { "content", content }, { "timestamp", timestamp } };
    }

    std::vector<std::string> listed_paths()
    {
        std::vector<std::string> paths;
        auto records = list_recovery_data();
        for (auto const& listed : records.value())
            paths.push_back(listed["originalPath"]);
        return paths;
    }

    velk::test::AppDataHome home;
};

}

TEST_F(Recovery, PathsThatDifferInCaseAreTwoRecords)
{
    ASSERT_TRUE(save_recovery_data(record("/site/Note.md", "2024-01-01T00:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/site/note.md", "2024-01-02T00:00:00.000Z")));
    EXPECT_NE(recovery_file_name("/site/Note.md"), recovery_file_name("/site/note.md"));
    EXPECT_EQ(listed_paths(), (std::vector<std::string> { "/site/note.md", "/site/Note.md" }));

    ASSERT_TRUE(clear_recovery_data("/site/Note.md"));
    EXPECT_EQ(listed_paths(), (std::vector<std::string> { "/site/note.md" }));
}

TEST_F(Recovery, NamesAreTheFnv1aHashOfThePathAndTheWindow)
{
    // Published FNV-1a 64 values: the empty input gives the offset basis, "a" a known digest.
    EXPECT_EQ(recovery_file_name(""), "cbf29ce484222325.json");
    EXPECT_EQ(recovery_file_name("a"), "af63dc4c8601ec8c.json");
    EXPECT_EQ(recovery_file_name("a", "812-4031"), "af63dc4c8601ec8c.812-4031.json");
}

TEST_F(Recovery, RecordsArePrivateSortedFilesOfTheirWindowAndALaterSaveReplaces)
{
    auto first = json { { "vault", "/v" }, { "content", "one" }, { "originalPath", "/v/a.md" }, { "window", "forged" } };
    EXPECT_EQ(save_recovery_data(first), own_process_tag());
    auto file = folder() / recovery_file_name("/v/a.md", own_process_tag());
    EXPECT_EQ(read_text(file), "{\n  \"content\": \"one\",\n  \"originalPath\": \"/v/a.md\",\n  \"vault\": \"/v\",\n  \"window\": \""
            + own_process_tag() + "\"\n}\n");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(home.folder()), 0700u);

    first["content"] = "two";
    ASSERT_TRUE(save_recovery_data(first));
    first["window"] = own_process_tag();
    EXPECT_EQ(list_recovery_data().value(), std::vector<json> { first });
}

// Two windows whose saves fail on one note each keep a copy; a window still open keeps its own to itself, and
// once it is gone its copy is listed beside this one's.
TEST_F(Recovery, EachWindowKeepsItsOwnCopyOfANote)
{
    int saved[2], release[2];
    ASSERT_EQ(::pipe(saved), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        auto kept = save_recovery_data(record("/v/a.md", "2024-01-01T00:00:00.000Z", "window A's words"));
        (void)!::write(saved[1], kept ? kept->data() : "", kept ? kept->size() : 0);
        char go;
        (void)!::read(release[0], &go, 1);
        ::_exit(0);
    }
    char buffer[64] {};
    auto got = ::read(saved[0], buffer, sizeof buffer);
    std::string other_window(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    ASSERT_FALSE(other_window.empty());
    ASSERT_TRUE(save_recovery_data(record("/v/a.md", "2024-01-02T00:00:00.000Z", "window B's words")));

    auto contents = [&] {
        std::vector<std::string> listed;
        auto records = list_recovery_data();
        for (auto const& one : records.value())
            listed.push_back(one["content"]);
        return listed;
    };
    EXPECT_EQ(contents(), std::vector<std::string> { "window B's words" });
    (void)!::write(release[1], "x", 1);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(contents(), (std::vector<std::string> { "window B's words", "window A's words" }));

    ASSERT_TRUE(clear_recovery_data("/v/a.md"));
    EXPECT_EQ(contents(), std::vector<std::string> { "window A's words" });
    EXPECT_TRUE(clear_recovery_data("/v/a.md", "../../escape"));
    ASSERT_TRUE(clear_recovery_data("/v/a.md", other_window));
    EXPECT_EQ(contents(), std::vector<std::string> {});
    for (int fd : { saved[0], saved[1], release[0], release[1] })
        ::close(fd);
}

TEST_F(Recovery, ACopyKeptBeforeCopiesWereKeptPerWindowIsListedAndClearedByItsPath)
{
    write_text(folder() / recovery_file_name("/v/old.md"), record("/v/old.md", "2023-01-01T00:00:00.000Z").dump());
    EXPECT_EQ(listed_paths(), std::vector<std::string> { "/v/old.md" });
    ASSERT_TRUE(clear_recovery_data("/v/old.md"));
    EXPECT_EQ(listed_paths(), std::vector<std::string> {});
}

// With nowhere to write (the app data folder on a full disk), saving a copy says so instead of succeeding.
TEST_F(Recovery, ACopyThatCannotBeWrittenFailsWithTheSystemsWords)
{
    write_text(folder(), "in the way");
    EXPECT_EQ(save_recovery_data(record("/v/a.md", "2024-01-01T00:00:00.000Z")),
        std::unexpected(velk::files::system_error_text({ ENOTDIR, std::generic_category() })));
}

TEST_F(Recovery, ListingRemovesTheTempFileOfACopyWhoseWindowWasKilledWhileWritingIt)
{
    ASSERT_TRUE(save_recovery_data(record("/v/a.md", "2024-01-01T00:00:00.000Z")));
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    auto left = folder() / fmt::format(".{}.{}-1.0.tmp", recovery_file_name("/v/b.md"), child);
    write_text(left, "{\"originalPath\": \"/v/b");
    EXPECT_EQ(listed_paths(), std::vector<std::string> { "/v/a.md" });
    EXPECT_FALSE(fs::exists(left));
}

TEST_F(Recovery, ListsNewestFirstAndOnlyCompleteRecords)
{
    ASSERT_TRUE(save_recovery_data(record("/v/monday.md", "2024-05-06T09:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/v/wednesday.md", "2024-05-08T09:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/v/tuesday.md", "2024-05-07T09:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/v/empty-content.md", "2024-05-01T00:00:00.000Z", "")));
    auto no_vault = record("/v/no-vault.md", "2024-05-09T00:00:00.000Z");
    no_vault.erase("vault");
    ASSERT_TRUE(save_recovery_data(no_vault));
    ASSERT_TRUE(save_recovery_data(record("/v/number.md", "2024-05-09T00:00:00.000Z", 42)));
    write_text(folder() / "notes.txt", record("/v/txt.md", "2024-05-09").dump());
    write_text(folder() / "upper.JSON", record("/v/upper.md", "2024-05-09").dump());
    write_text(folder() / "broken.json", "{");

    EXPECT_EQ(listed_paths(),
        (std::vector<std::string> { "/v/wednesday.md", "/v/tuesday.md", "/v/monday.md", "/v/empty-content.md" }));
    // Passed over, not removed.
    EXPECT_TRUE(fs::exists(folder() / "broken.json"));
    EXPECT_TRUE(fs::exists(folder() / recovery_file_name("/v/no-vault.md", own_process_tag())));
}

TEST_F(Recovery, ARecordNeedsAnOriginalPath)
{
    for (auto const& value : { json { { "vault", "/v" } }, json { { "originalPath", 42 } },
             json { { "originalPath", " \t " } }, json::array({ 1 }) }) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(save_recovery_data(value), std::unexpected(std::string("recovery data needs an originalPath")));
    }
    EXPECT_TRUE(clear_recovery_data("/never/saved.md"));
}

TEST_F(Recovery, CommandsAnswerThroughTheDispatcher)
{
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 1, 1);
    bind_site_file_commands(dispatcher);
    auto value = record("/v/a.md", "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(dispatcher.invoke_and_wait("save_recovery_data", { { "value", value } }), json(own_process_tag()));
    value["window"] = own_process_tag();
    EXPECT_EQ(dispatcher.invoke_and_wait("list_recovery_data", json::object()), json::array({ value }));
    EXPECT_EQ(dispatcher.invoke_and_wait("clear_recovery_data", { { "originalPath", "/v/a.md" }, { "window", own_process_tag() } }),
        json(nullptr));
    EXPECT_EQ(dispatcher.invoke_and_wait("list_recovery_data", json::object()), json::array());
}

TEST_F(Recovery, ARecordTheWriterRefusesFailsWithTheWritersWordsAndKeepsTheEarlierOne)
{
    ASSERT_TRUE(save_recovery_data(record("/site/a.md", "2024-01-01T00:00:00.000Z")));
    EXPECT_EQ(save_recovery_data(record("/site/a.md", "2024-01-02T00:00:00.000Z", "\xff")),
        std::unexpected(std::string("invalid UTF-8 byte at index 0: 0xFF")));
    auto records = list_recovery_data();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front()["content"], "text");
}
