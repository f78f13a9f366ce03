#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "support/temp_folder.hpp"
#include "vault/recovery.hpp"
#include "vault/site_file_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velk::vault;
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

TEST_F(Recovery, NamesAreTheFnv1aHashOfThePath)
{
    // Published FNV-1a 64 values: the empty input gives the offset basis, "a" a known digest.
    EXPECT_EQ(recovery_file_name(""), "cbf29ce484222325.json");
    EXPECT_EQ(recovery_file_name("a"), "af63dc4c8601ec8c.json");
}

TEST_F(Recovery, RecordsArePrivateSortedFilesAndALaterSaveReplaces)
{
    auto first = json { { "vault", "/v" }, { "content", "one" }, { "originalPath", "/v/a.md" } };
    ASSERT_TRUE(save_recovery_data(first));
    auto file = folder() / recovery_file_name("/v/a.md");
    EXPECT_EQ(read_text(file), "{\n  \"content\": \"one\",\n  \"originalPath\": \"/v/a.md\",\n  \"vault\": \"/v\"\n}\n");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(home.folder()), 0700u);

    first["content"] = "two";
    ASSERT_TRUE(save_recovery_data(first));
    EXPECT_EQ(list_recovery_data().value(), std::vector<json> { first });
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
    EXPECT_TRUE(fs::exists(folder() / recovery_file_name("/v/no-vault.md")));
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
    EXPECT_EQ(dispatcher.invoke_and_wait("save_recovery_data", { { "value", value } }), json(nullptr));
    EXPECT_EQ(dispatcher.invoke_and_wait("list_recovery_data", json::object()), json::array({ value }));
    EXPECT_EQ(dispatcher.invoke_and_wait("clear_recovery_data", { { "originalPath", "/v/a.md" } }), json(nullptr));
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
