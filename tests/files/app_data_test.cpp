/*
 * Checks where application data is stored and that it stays private to the user. Each test
 * redirects the data location into a temporary folder through environment variables, calls the
 * functions, and reads back paths, contents and permission bits.
 */
#include "files/app_data.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using velk::test::read_text;
using velk::test::ScopedEnv;
using velk::test::TempFolder;
using velk::test::mode_of;
using velk::test::write_text;
namespace fs = std::filesystem;

TEST(AppData, FollowsXdgDataHomeAndFallsBackToTheHomeFolder)
{
    TempFolder temp;
    // HOME is redirected for the whole test, so the fallback rows land in the temporary folder and
    // not in the real home.
    ScopedEnv home("HOME", (temp / "home").c_str());
    struct Row {
        std::optional<std::string> xdg;
        fs::path folder;
    } const rows[] {
        { (temp / "xdg").string(), temp / "xdg/dev.velk.Velk" },
        { std::nullopt, temp / "home/.local/share/dev.velk.Velk" },
        { "", temp / "home/.local/share/dev.velk.Velk" },
        { "relative/data", temp / "home/.local/share/dev.velk.Velk" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.xdg.value_or("(unset)"));
        // A null pointer stands for an unset variable. Empty and relative values must act the same
        // way and fall back to HOME.
        ScopedEnv xdg("XDG_DATA_HOME", row.xdg ? row.xdg->c_str() : nullptr);
        auto folder = velk::files::app_data_dir();
        ASSERT_TRUE(folder) << folder.error();
        EXPECT_EQ(*folder, row.folder);
        EXPECT_TRUE(fs::is_directory(row.folder));
        EXPECT_EQ(mode_of(row.folder), 0700u);
    }
}

TEST(AppData, StateFilesAreWrittenPrivate)
{
    TempFolder temp;
    ScopedEnv xdg("XDG_DATA_HOME", temp.path().c_str());
    auto file = temp / "dev.velk.Velk/velk-window.json";
    write_text(file, "{}");
    // The file starts readable by others, so 0600 afterwards shows that the old mode is not
    // carried over.
    fs::permissions(file, static_cast<fs::perms>(0644));
    ASSERT_TRUE(velk::files::write_state_file(file, "{\"width\":800}\n"));
    EXPECT_EQ(read_text(file), "{\"width\":800}\n");
    EXPECT_EQ(mode_of(file), 0600u);
    ASSERT_TRUE(velk::files::write_state_file(*velk::files::app_data_path("crash-reports.json"), "[]\n"));
    EXPECT_EQ(mode_of(temp / "dev.velk.Velk/crash-reports.json"), 0600u);
}

TEST(AppData, AnExistingFolderOpenToOthersIsNarrowed)
{
    TempFolder temp;
    ScopedEnv xdg("XDG_DATA_HOME", temp.path().c_str());
    fs::create_directories(temp / "dev.velk.Velk");
    // The umask does not filter chmod, so the folder really starts at 0777.
    ASSERT_EQ(::chmod((temp / "dev.velk.Velk").c_str(), 0777), 0);
    ASSERT_TRUE(velk::files::app_data_dir());
    EXPECT_EQ(mode_of(temp / "dev.velk.Velk"), 0700u);
}
