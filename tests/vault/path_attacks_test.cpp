/*
 * Aims the vault's commands at places outside the vault and at things that only look like notes,
 * then checks on disk that nothing was read or written there. Most tests share a fixture with an
 * open vault and a look-alike folder beside it. Where several commands must obey one rule, a table
 * pairs a name with a lambda and a loop runs the rows. The last test runs its writers against a
 * second thread that keeps changing what a folder name leads to.
 */
#include "files/disk_stamp.hpp"
#include "vault/project_write.hpp"
#include "vault/create_notes.hpp"
#include "vault/folders_and_trash.hpp"
#include "vault/frontmatter_edit.hpp"
#include "vault/grants.hpp"
#include "vault/note_commands.hpp"
#include "vault/save_image.hpp"
#include "vault/scope.hpp"
#include "vault_support.hpp"

#include <atomic>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace velk::vault;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// The overloads reduce results of different types to one string, "ok" or the error text, so that
// commands with different return types fit in one table.
std::string outcome(std::expected<void, std::string> const& result)
{
    return result ? "ok" : result.error();
}

std::string outcome(std::expected<std::string, std::string> const& result)
{
    return result ? "ok" : result.error();
}

// Only the expected is tested, so a success that holds an empty optional also reads as "ok".
std::string outcome(std::expected<std::optional<std::string>, std::string> const& result)
{
    return result ? "ok" : result.error();
}

// An open vault with a sibling folder whose name is the vault's name, a backslash and more: on Linux that
// is an ordinary folder beside the vault, never one inside it.
class HostilePaths : public velk::test::OpenVault {
protected:
    void SetUp() override
    {
        OpenVault::SetUp();
        write_text(sibling / "s.md", "sibling\n");
    }

    // The literal is the single name vault\x. It is built from temp, a base class member, which is
    // constructed before this initializer runs.
    fs::path sibling = temp / "vault\\x";
};

}

TEST_F(HostilePaths, NoCommandReachesTheSiblingFolder)
{
    struct Row {
        std::string name;
        std::function<std::string()> run;
    } const rows[] {
        { "resolve_in_project", [&] { return resolve_in_project(sibling / "s.md") ? "ok" : resolve_in_project(sibling / "s.md").error(); } },
        { "read_note", [&] { return outcome(read_note(vault, sibling / "s.md")); } },
        { "write_note", [&] { return outcome(write_note(vault, sibling / "s.md", "changed\n")); } },
        { "recreate_note", [&] { return outcome(recreate_note(vault, sibling / "new.md", "new\n")); } },
        { "write_note_change",
            [&] {
                // The stamp comes from the sibling file itself, so a refusal cannot be put down to
                // a stale stamp. The result is dereferenced unchecked, which relies on SetUp
                // having written s.md.
                auto const stamp = velk::files::stamp_text(velk::files::read_stamped((sibling / "s.md").string())->stamp);
                return outcome(write_note_change(vault, sibling / "s.md", { { 0, 0, "changed\n" } }, stamp));
            } },
        { "create_note_file", [&] { return outcome(create_note_file(vault, sibling / "made.md", "new\n")); } },
        { "project writer", [&] { return write_project_file(sibling / "w.md", "x") ? "ok" : "refused"; } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.run(), "ok");
    }
    // A command could write first and report an error afterwards, so the answers alone do not
    // settle it; the files have to be looked at too.
    EXPECT_EQ(read_text(sibling / "s.md"), "sibling\n");
    EXPECT_FALSE(fs::exists(sibling / "new.md"));
    EXPECT_FALSE(fs::exists(sibling / "made.md"));
    EXPECT_FALSE(fs::exists(sibling / "w.md"));
}

TEST_F(HostilePaths, ANoteWithABackslashInsideTheVaultIsStillReachable)
{
    // This makes one file named a\b.md directly in the vault. Refusing every name with a backslash
    // would pass the test above but fail here.
    write_text(vault / "a\\b.md", "inside\n");
    EXPECT_EQ(outcome(write_note(vault, vault / "a\\b.md", "changed\n")), "ok");
    EXPECT_EQ(read_text(vault / "a\\b.md"), "changed\n");
}

// The bytes 0xFF and 0xFE never occur in valid UTF-8. If paths were compared after replacing
// invalid bytes with a placeholder, both names would become equal and the grant for one folder
// would cover the other.
TEST(InvalidUtf8Names, AGrantAdmitsNoFolderThatDiffersOnlyInInvalidBytes)
{
    velk::test::AppDataHome home;
    velk::test::TempFolder temp;
    fs::create_directories(temp / "\xFF");
    fs::create_directories(temp / "\xFE");
    grant_folder(temp / "\xFF");
    EXPECT_FALSE(is_granted_path(temp / "\xFE"));
    EXPECT_FALSE(is_granted_path(temp / "\xFE/note.md"));
    EXPECT_FALSE(open_project_root(temp / "\xFE").has_value());
    // The scope is shared state outside the test's own objects, so it is cleared by hand to keep
    // it from reaching the next test in this process.
    clear_scope();
}

// A device named like a note (here the one that reads as endless zeros) is never read: note reads take
// regular files only, so neither command runs out of memory.
TEST_F(HostilePaths, NoteReadsTakeRegularFilesOnly)
{
    // Making a character device needs privileges many test runs lack. The skip returns from the
    // whole test, so the pipe is not checked then either.
    if (::mknod((vault / "z.md").c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0)
        GTEST_SKIP() << "cannot make a device here";
    // Opening a pipe for reading normally blocks until a writer appears, so a command that opened
    // it like a plain file would hang here rather than fail.
    ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0600), 0);
    for (auto const* name : { "z.md", "pipe.md" }) {
        SCOPED_TRACE(name);
        auto const expected = std::string(name) + " is not a regular file.";
        EXPECT_EQ(outcome(read_note(vault, vault / name)), expected);
        EXPECT_EQ(outcome(update_frontmatter_value(vault, vault / name, "title", nlohmann::json("x"))), expected);
    }
}

// A folder of the vault is swapped with a link to a folder outside, back and forth, while notes, folders and
// images are written or created in it: each either lands inside the vault or fails, and nothing is ever
// written outside.
TEST_F(HostilePaths, AFolderSwappedForALinkMidWriteNeverSendsTheWriteOutside)
{
    fs::create_directories(vault / "sub");
    fs::create_directories(temp / "outside");
    fs::create_directory_symlink(temp / "outside", vault / "swap");
    write_text(vault / "sub/existing.md", "old\n");
    // Atomic because the swapper thread reads it while the main thread writes it.
    std::atomic<bool> done = false;
    // RENAME_EXCHANGE swaps the two names in one step, so "sub" exists throughout and is at any
    // moment either the real folder or the link. A path checked as a folder can therefore be a
    // link by the time it is written.
    std::thread swapper([&] {
        while (!done)
            ::syscall(SYS_renameat2, AT_FDCWD, (vault / "sub").c_str(), AT_FDCWD, (vault / "swap").c_str(), RENAME_EXCHANGE);
    });
    // The results are dropped on purpose: a write may succeed or fail depending on when the swap
    // hits it, and only what lands outside counts.
    struct Row {
        std::string name;
        std::function<void(int)> write;
    } const rows[] {
        { "recreate_note", [&](int i) { (void)recreate_note(vault, vault / "sub" / fmt::format("r{}.md", i), "r\n"); } },
        { "create_note_file", [&](int i) { (void)create_note_file(vault, vault / "sub" / fmt::format("c{}.md", i), "c\n"); } },
        { "write_note", [&](int i) { (void)write_note(vault, vault / "sub/existing.md", fmt::format("w{}\n", i)); } },
        { "create_note_at", [&](int i) {
             (void)create_note_at({ .vault = vault, .folder = "sub", .slug = fmt::format("n{}", i), .content = "n\n" });
         } },
        { "create_note_at, one folder per entry", [&](int i) {
             (void)create_note_at({ .vault = vault, .folder = "sub", .slug = fmt::format("e{}", i),
                 .file_organization = "folder", .index_file_name = "index", .content = "e\n" });
         } },
        { "create_folder", [&](int i) { (void)create_folder(vault, "sub", fmt::format("f{}", i)); } },
        { "save_image_unique", [&](int i) {
             std::uint8_t const bytes[] { 0x89, 'P', 'N', 'G' };
             (void)save_image_unique(vault, "sub", fmt::format("i{}.png", i), bytes);
         } },
    };
    // The round number goes into the names of created entries, so each round tries a new one,
    // while write_note keeps rewriting the same existing note.
    for (auto const& row : rows) {
        for (int i = 0; i < 300; ++i)
            row.write(i);
    }
    // The flag must be set before the join, or the thread would loop forever. Joining before the
    // listing also means the folders no longer change places while they are read.
    done = true;
    swapper.join();
    // Collecting names instead of a count makes a failure print what got out, and the recursive
    // walk finds folders as well as files.
    std::vector<std::string> outside;
    for (auto const& entry : fs::recursive_directory_iterator(temp / "outside"))
        outside.push_back(entry.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string> {});
}
