/*
 * Exercises a lasting list of granted folders, stored as one JSON array in the app's data folder.
 * Granting turns a folder into a key and adds it at the end, reading returns the keys in that
 * order, and a query compares a path with them. Everything meets in that one file, so the tests
 * inspect its bytes, mode and inode, plant damaged versions of it, and let two processes write it
 * at once.
 */
#include "lib/folder_grant_hook.hpp"
#include "support/fifo.hpp"
#include "support/temp_folder.hpp"
#include "vault/grants.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::vault;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::stat_of;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class Grants : public ::testing::Test {
protected:
    // Spelled out here so that tests can plant or inspect the file directly; it has to match the
    // path the grants code uses.
    fs::path grants_file() const { return home.folder() / "velk-vault-grants.json"; }

    velk::test::AppDataHome home;
    TempFolder temp;
};

}

TEST_F(Grants, FileIsAPrettyArrayOfKeysInPrivateFiles)
{
    EXPECT_TRUE(read_grants().empty());
    fs::create_directories(temp / "Site");
    // Granting through the link stores the folder it leads to. A path that does not exist cannot
    // be resolved and is stored as given.
    fs::create_symlink(temp / "Site", temp / "link");
    grant_folder(temp / "link");
    grant_folder("/not/there/yet");

    auto const site = (temp / "Site").string();
    EXPECT_EQ(read_text(grants_file()), "[\n  \"" + site + "\",\n  \"/not/there/yet\"\n]\n");
    EXPECT_EQ(read_grants(), (std::vector<std::string> { site, "/not/there/yet" }));
    EXPECT_EQ(stat_of(grants_file()).st_mode & 0777, 0600u);
    EXPECT_EQ(stat_of(home.folder()).st_mode & 0777, 0700u);
}

TEST_F(Grants, ARepeatedGrantLeavesTheFileUntouched)
{
    fs::create_directories(temp / "Site");
    grant_folder(temp / "Site");
    auto before = stat_of(grants_file());
    // A trailing slash and a `..` detour both come down to the key already stored, so no write may
    // follow.
    grant_folder(temp / "Site/");
    grant_folder(temp / "Site/../Site");
    auto after = stat_of(grants_file());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(read_grants().size(), 1u);
}

TEST_F(Grants, TheTwoHundredAndFirstGrantDropsTheOldest)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back("/sites/s" + std::to_string(i));
    write_text(grants_file(), nlohmann::json(keys).dump(2) + "\n");
    // Has to hold before the limit is tested: if the planted list were not read in full, the
    // checks on its first and last entries would mean nothing.
    ASSERT_EQ(read_grants(), keys);

    grant_folder("/sites/new");
    auto grants = read_grants();
    ASSERT_EQ(grants.size(), 200u);
    // The list is full at 200 with s0 to s199. Adding one more pushes out s0, which leaves s1 in
    // front and the new key at the end.
    EXPECT_EQ(grants.front(), "/sites/s1");
    EXPECT_EQ(grants.back(), "/sites/new");
    EXPECT_FALSE(is_granted("/sites/s0"));
    EXPECT_TRUE(is_granted("/sites/s1"));
}

TEST_F(Grants, ATestAdmitsTheFolderAndWhatLiesBelowItExactly)
{
    // Matching goes by whole path components and exact case. `/x/Site2` starts with the same
    // characters as `/x/Site` but is a sibling, and a grant does not reach up to `/x`.
    grant_folder("/x/Site");
    struct Row {
        std::string key;
        bool granted;
    } const rows[] {
        { "/x/Site", true },
        { "/x/Site/notes/post.md", true },
        { "/x/site", false },
        { "/X/SITE/notes", false },
        { "/x/Site2", false },
        { "/x", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(is_granted(row.key), row.granted);
    }
}

TEST_F(Grants, ABadFileReadsAsEmptyAndTheNextGrantStartsAFreshList)
{
    // One wrong element voids the whole list: with `["/a", 3]` not even `/a` is granted.
    struct Row {
        std::string name;
        std::string text;
        std::vector<std::string> keys;
    } const rows[] {
        { "not JSON", "[\"/a\",", {} },
        { "an object", "{\"/a\": true}", {} },
        { "a number in the array", "[\"/a\", 3]", {} },
        { "empty", "", {} },
        { "byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[\"/a\"]", { "/a" } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(grants_file(), row.text);
        EXPECT_EQ(read_grants(), row.keys);
    }
    write_text(grants_file(), "{broken");
    grant_folder("/b");
    EXPECT_EQ(read_grants(), std::vector<std::string> { "/b" });
}

TEST_F(Grants, ThePickedFolderHookGrantsExistingFoldersOnly)
{
    fs::create_directories(temp / "Picked");
    write_text(temp / "file.md", "x");
    install_folder_grants();
    velk::grant_picked_folder((temp / "Picked").string());
    velk::grant_picked_folder((temp / "file.md").string());
    velk::grant_picked_folder((temp / "missing").string());
    EXPECT_EQ(read_grants(), std::vector<std::string> { (temp / "Picked").string() });
    // Neither `sub` nor the note exists, yet the path still resolves to a place below the granted
    // folder.
    EXPECT_TRUE(is_granted_path(temp / "Picked/sub/../note.md"));
    // The hook is shared by the whole process, so it is cleared to keep it from acting in later
    // tests.
    velk::set_folder_grant_hook({});
}

TEST_F(Grants, WithoutAHomeNothingIsGrantedOrSaved)
{
    auto const* home_env = std::getenv("HOME");
    // Copied before the environment changes, because setenv may invalidate the pointer that getenv
    // returned.
    std::string saved_home = home_env ? home_env : "";
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", (temp / "missing-home-file").c_str(), 1);
    // With a regular file in the home's place, no data folder can be created beneath it.
    write_text(temp / "missing-home-file", "a file where the home folder should be");
    grant_folder("/x/Site");
    EXPECT_FALSE(is_granted("/x/Site"));
    EXPECT_EQ(grants_file_path(), std::nullopt);
    ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(Grants, AGrantsFileThatIsNoRegularFileReadsAsEmptyWithoutWaiting)
{
    fs::create_directories(home.folder());
    ASSERT_EQ(::mkfifo(grants_file().c_str(), 0600), 0);
    // Starts out filled, so an empty list afterwards proves that the read finished and stored its
    // result.
    std::vector<std::string> grants { "not read" };
    ASSERT_TRUE(velk::test::ends_without_blocking_on(grants_file(), [&] { grants = read_grants(); }))
        << "the grants reader waited on the FIFO";
    EXPECT_TRUE(grants.empty());

    fs::create_directories(temp / "Site");
    ASSERT_TRUE(velk::test::ends_without_blocking_on(grants_file(), [&] { grant_folder(temp / "Site"); }));
    EXPECT_EQ(read_grants(), (std::vector<std::string> { (temp / "Site").string() }));
}

// Two windows are two processes: grants made in both at once all survive.
TEST_F(Grants, TwoProcessesGrantingAtOnceLoseNone)
{
    // Two times 90 is 180, under the limit of 200, so a missing entry can only be a lost write and
    // not one dropped for age.
    constexpr int processes = 2;
    constexpr int grants_each = 90;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit: returning would carry on with the test run in a second
        // process, and exit would run handlers and flush buffers inherited from the parent.
        if (child == 0) {
            for (int g = 0; g < grants_each; ++g)
                grant_folder("/sites/p" + std::to_string(p) + "/s" + std::to_string(g));
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (auto child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(read_grants().size(), static_cast<std::size_t>(processes * grants_each));
}
