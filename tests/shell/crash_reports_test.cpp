/*
 * Covers the crash reports kept as one JSON list in the app data folder, newest first and at most
 * 50. Each test saves through save_crash_report and then reads the file itself to see what was
 * stored.
 */
#include "shell/crash_reports.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velk::shell;
using velk::test::read_text;
using velk::test::write_text;
using nlohmann::json;

namespace {

class CrashReports : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home.folder() / "crash-reports.json"; }
    velk::test::AppDataHome home;
};

}

TEST_F(CrashReports, TheFiftyFirstPushesTheOldestOut)
{
    for (int i = 1; i <= 51; ++i)
        ASSERT_TRUE(save_crash_report({ { "n", i } }));
    auto reports = json::parse(read_text(file()));
    ASSERT_EQ(reports.size(), 50u);
    // Reports 1 to 51 were saved in order: 51 leads, 2 is last and 1 has dropped out.
    EXPECT_EQ(reports.front(), json({ { "n", 51 } }));
    EXPECT_EQ(reports.back(), json({ { "n", 2 } }));
    struct stat info {};
    ::stat(file().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CrashReports, AFileThatIsNotAListIsReplacedByAListOfOne)
{
    // JSON of another type, broken text and an empty file all end the same way.
    for (auto const* old : { "{\"a\": 1}", "not json", "" }) {
        SCOPED_TRACE(old);
        write_text(file(), old);
        ASSERT_TRUE(save_crash_report("boom"));
        EXPECT_EQ(read_text(file()), "[\n  \"boom\"\n]\n");
    }
}

TEST_F(CrashReports, AReportTheWriterRefusesFailsWithTheWritersWordsAndLeavesTheFile)
{
    ASSERT_TRUE(save_crash_report("first"));
    // The byte 0xFF cannot occur in UTF-8, so this report cannot be written as JSON.
    EXPECT_EQ(save_crash_report("\xff"), std::unexpected(std::string("invalid UTF-8 byte at index 0: 0xFF")));
    EXPECT_EQ(json::parse(read_text(file())), json::array({ "first" }));
}
