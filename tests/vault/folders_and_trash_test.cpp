/*
 * Tests making folders under free names and moving files or folders to the desktop trash. Folder
 * creation is called directly, while trashing runs in a separate velk-cmd process whose data
 * folder is the test's own. That helper collects the process's output, keeps the last line and the
 * exit status, and the tests parse the line as JSON or compare it as an error text. Afterwards
 * they look into the trash folder and the vault to see what really moved.
 */
#include "vault/folders_and_trash.hpp"
#include "vault_support.hpp"

#include <array>
#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace velk::vault;
using nlohmann::json;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class Folders : public velk::test::OpenVault {
protected:
    std::string made(std::string_view rel_dir, std::string_view name)
    {
        auto const path = create_folder(vault, rel_dir, name);
        return path ? fs::path(*path).lexically_relative(vault).string() : "error: " + path.error();
    }
};

struct Outcome {
    // Stays -1 unless the process exits normally, which matches neither the 0 nor the 1 that the
    // tests expect.
    int status { -1 };
    // The last line printed: the answer of the last command, or its error.
    std::string output;
};

// Grants and opens `vault` in a fresh velk-cmd with its own XDG_DATA_HOME, so GIO reads the test's own
// trash folder, then trashes `path`.
Outcome trash_with_velk_cmd(fs::path const& data_home, fs::path const& vault, fs::path const& path)
{
    auto const call = json { { "vault", vault.string() }, { "path", path.string() } };
    // The single quotes keep the shell from touching the double quotes in the JSON, so the paths
    // used here must not contain a single quote. Errors are sent into the same pipe, because the
    // tests read them as the last line.
    auto const command = fmt::format("XDG_DATA_HOME='{}' '{}' --grant '{}' list_vault '{}' trash_path '{}' 2>&1",
        data_home.string(), VELK_CMD, vault.string(), json { { "path", vault.string() } }.dump(), call.dump());
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer {};
    // fread returns 0 at the end of the output, which ends the loop; the buffer is not terminated,
    // so the length is passed along.
    while (auto const got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), got);
    auto const status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Cuts the final line feed, as otherwise the last line would come out empty.
    auto const lines = outcome.output.substr(0, outcome.output.size() - 1);
    // For "a\nb" this keeps "b". With a single line rfind finds nothing and returns npos, and
    // adding 1 wraps it to 0, which keeps the whole text.
    outcome.output = lines.substr(lines.rfind('\n') + 1);
    return outcome;
}

class Trash : public velk::test::OpenVault {
protected:
    Outcome trash(fs::path const& path) { return trash_with_velk_cmd(home.path(), vault, path); }

    // The layout of the freedesktop.org trash: the content goes under files, and a .trashinfo
    // record of the same name goes under info.
    fs::path trash_files() const { return home.path() / "Trash/files"; }
    fs::path trash_info() const { return home.path() / "Trash/info"; }
};

}

TEST_F(Folders, CreateFolderTakesTheFirstFreeName)
{
    fs::create_directories(vault / "Drafts");
    fs::create_directories(vault / "Drafts 1");
    // Folders are numbered with a space, not with the dash used for notes and images.
    EXPECT_EQ(made("", "Drafts"), "Drafts 2");
    // White space and the "." parts around the name are removed before it is checked.
    EXPECT_EQ(made("", " ./Notes/. "), "Notes");
    // Two dots within a name are fine; only a name that is ".." as a whole is refused.
    EXPECT_EQ(made("", "a..b"), "a..b");
    EXPECT_EQ(made("new/deeper", "x"), "new/deeper/x");
    write_text(vault / "file", "");
    // A plain file blocks the name as well.
    EXPECT_EQ(made("", "file"), "file 1");
    for (auto const* bad : { "..", ".", "a/b", "  ", "a:b" })
        EXPECT_EQ(made("", bad), "error: invalid folder name") << bad;
    EXPECT_EQ(made("../x", "y"), "error: invalid folder path");
}

TEST_F(Folders, ConcurrentCreatesMakeDistinctFolders)
{
    std::vector<std::string> results(20);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = made("inbox", "New folder"); });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size());
    EXPECT_TRUE(distinct.contains("inbox/New folder"));
    // With 20 calls each taking the first free name, the bare one and the numbers 1 to 19 are used
    // up.
    EXPECT_TRUE(distinct.contains("inbox/New folder 19"));
}

TEST_F(Folders, CreateFolderStaysInTheVault)
{
    fs::create_directories(temp / "outside");
    fs::create_directory_symlink(temp / "outside", vault / "out");
    EXPECT_EQ(made("out", "x"), "error: path escapes vault");
    // The missing folder below the link must not be created outside either.
    EXPECT_EQ(made("out/deeper", "x"), "error: path escapes vault");
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
}

TEST_F(Trash, AFileLandsInTheTrashWithItsInfo)
{
    write_text(vault / "posts/hello.md", "hello");
    auto const outcome = trash(vault / "posts/hello.md");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(json::parse(outcome.output), (json { { "outcome", "trashed" }, { "detail", "" } }));
    EXPECT_FALSE(fs::exists(vault / "posts/hello.md"));
    EXPECT_EQ(read_text(trash_files() / "hello.md"), "hello");
    auto const info = read_text(trash_info() / "hello.md.trashinfo");
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    // Trash records escape special characters in paths, so this plain comparison relies on a vault
    // path that has none.
    EXPECT_NE(info.find("Path=" + (vault / "posts/hello.md").string()), std::string::npos) << info;
}

TEST_F(Trash, AFolderGoesWithEverythingInside)
{
    write_text(vault / "blog/post/index.md", "post");
    write_text(vault / "blog/post/hero.png", "png");
    auto const outcome = trash(vault / "blog/post");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(json::parse(outcome.output)["outcome"], "trashed");
    EXPECT_FALSE(fs::exists(vault / "blog/post"));
    EXPECT_EQ(read_text(trash_files() / "post/hero.png"), "png");
    EXPECT_TRUE(fs::exists(trash_info() / "post.trashinfo"));
}

TEST_F(Trash, MissingPathsAndTheVaultRoot)
{
    // A path that does not exist is an answer and not an error: the exit status is 0, even though
    // the path lies outside the vault.
    auto const missing = trash(temp / "elsewhere/nothing.md");
    EXPECT_EQ(missing.status, 0) << missing.output;
    EXPECT_EQ(json::parse(missing.output), (json { { "outcome", "missing" }, { "detail", "" } }));

    write_text(vault / "keep.md", "keep");
    // Three spellings of the root, which a plain comparison of strings would not all catch.
    for (auto const& root : { vault, vault / ".", vault / "sub/.." }) {
        // "sub/.." only resolves while sub exists.
        fs::create_directories(vault / "sub");
        auto const refused = trash(root);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, "cannot delete the vault root") << root;
    }
    EXPECT_EQ(read_text(vault / "keep.md"), "keep");
    // The refusals must not even have set up a trash folder.
    EXPECT_FALSE(fs::exists(trash_files()));
}

TEST_F(Trash, LinksAreTrashedThemselvesAndNeverLeadOut)
{
    write_text(temp / "outside/secret.md", "secret");
    fs::create_symlink(temp / "outside/secret.md", vault / "out.md");
    auto const escaped = trash(vault / "out.md");
    EXPECT_EQ(escaped.status, 1);
    EXPECT_EQ(escaped.output, "path escapes vault");
    // exists follows the link, so this shows that both the link and the file outside are still
    // there.
    EXPECT_TRUE(fs::exists(vault / "out.md"));

    write_text(vault / "real.md", "real");
    fs::create_symlink(vault / "real.md", vault / "alias.md");
    auto const outcome = trash(vault / "alias.md");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(json::parse(outcome.output)["outcome"], "trashed");
    // symlink_status looks at the link itself. A plain exists would follow it and could not tell a
    // removed link from a broken one.
    EXPECT_FALSE(fs::exists(fs::symlink_status(vault / "alias.md")));
    EXPECT_EQ(read_text(vault / "real.md"), "real");
}

TEST_F(Trash, AMountWithoutATrashSaysSo)
{
    // GIO keeps no trash on system mounts such as /dev/shm; where that is not a mount of its own there
    // is nothing to show here.
    struct stat shm {};
    struct stat tmp {};
    // Equal device numbers mean that both paths are on one file system, and then the case cannot
    // be shown.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(temp.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "/dev/shm is not a separate mount here";
    // mkdtemp writes the final name over the X's, so this must be a writable array, and the path
    // below is built only after the call.
    char pattern[] = "/dev/shm/velk-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    fs::path const shm_vault = pattern;
    write_text(shm_vault / "note.md", "note");
    auto const outcome = trash_with_velk_cmd(home.path(), shm_vault, shm_vault / "note.md");
    auto const answer = json::parse(outcome.output);
    EXPECT_EQ(answer["outcome"], "failed") << outcome.output;
    EXPECT_TRUE(answer["detail"].get<std::string>().starts_with("The drive that holds note.md has no Trash")) << outcome.output;
    EXPECT_EQ(read_text(shm_vault / "note.md"), "note");
    // This folder lies outside the fixture's temporary folder, so the test removes it itself.
    fs::remove_all(shm_vault);
}
