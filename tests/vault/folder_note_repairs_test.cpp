/*
 * Tests the search for entries filed one level too deep, as in post/index/index.md, and the repair
 * that moves them up to post/index.md. The found() helper runs the search and prints each proposal
 * as a line; repaired() carries out one repair and gives the new path or the error. Together the
 * tests fix which folders the walk skips, how name clashes are settled when files move up, and
 * that links out of the vault are neither followed nor emptied.
 */
#include "vault/folder_note_repairs.hpp"
#include "vault_support.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace velk::vault;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class FolderNoteRepairs : public velk::test::OpenVault {
protected:
    // Each repair as "folder: from -> to", vault-relative.
    std::vector<std::string> found(std::string_view index = "index")
    {
        // An error comes back as a single line in the list, so a test can compare it like any
        // other result.
        auto const repairs = find_folder_note_repairs(vault, index);
        if (!repairs)
            return { "error: " + repairs.error() };
        std::vector<std::string> lines;
        auto rel = [&](std::string const& path) { return fs::path(path).lexically_relative(vault).string(); };
        for (auto const& repair : *repairs)
            lines.push_back(rel(repair.folder) + ": " + rel(repair.from) + " -> " + rel(repair.to));
        return lines;
    }
    std::string repaired(fs::path const& rel, std::string_view index = "index")
    {
        auto const path = repair_folder_note(vault, vault / rel, index);
        return path ? fs::path(*path).lexically_relative(vault).string() : "error: " + path.error();
    }
};

using Lines = std::vector<std::string>;

}

TEST_F(FolderNoteRepairs, FindsMisfiledEntries)
{
    write_text(vault / "blog/post/index/index.md", "");
    write_text(vault / "blog/fine/index/index.md", "");
    // This entry already has an index file of its own, so it must not be reported.
    write_text(vault / "blog/fine/index.mdx", "");
    write_text(vault / "blog/both/index/index.markdown", "");
    // With two candidates in one folder there is still a single proposal, and index.md is
    // preferred to index.markdown.
    write_text(vault / "blog/both/index/index.md", "");
    write_text(vault / ".hidden/x/index/index.md", "");
    write_text(vault / "node_modules/x/index/index.md", "");
    // The walk skips hidden folders and node_modules, but dist is an ordinary folder to it.
    write_text(vault / "dist/x/index/index.md", "");
    write_text(vault / "docs/a/page/page.mdx", "");
    auto lines = found();
    // Sorted because the order in which a directory is read is not fixed.
    std::ranges::sort(lines);
    EXPECT_EQ(lines, (Lines { "blog/both: blog/both/index/index.md -> blog/both/index.md",
                         "blog/post: blog/post/index/index.md -> blog/post/index.md",
                         "dist/x: dist/x/index/index.md -> dist/x/index.md" }));
    // The index name is trimmed, and both the folder and the file must carry it, so "page" finds
    // page/page.mdx and none of the index folders.
    EXPECT_EQ(found("  page "), (Lines { "docs/a: docs/a/page/page.mdx -> docs/a/page.mdx" }));
    EXPECT_EQ(found("../x"), (Lines { "error: invalid index file name" }));
    EXPECT_EQ(found("a\\b"), (Lines { "error: invalid index file name" }));
}

TEST_F(FolderNoteRepairs, TheWalkStaysInsideAndOutOfLoops)
{
    write_text(temp / "outside/entry/index/index.md", "");
    fs::create_directory_symlink(temp / "outside", vault / "out");
    write_text(vault / "real/post/index/index.md", "");
    // The link points back at its own parent. Following it would report the same entry again as
    // real/loop/post, or never finish.
    fs::create_directory_symlink(vault / "real", vault / "real/loop");
    EXPECT_EQ(found(), (Lines { "real/post: real/post/index/index.md -> real/post/index.md" }));
}

TEST_F(FolderNoteRepairs, RepairMovesEverythingUp)
{
    write_text(vault / "blog/post/index/index.md", "note");
    write_text(vault / "blog/post/index/hero.png", "new");
    write_text(vault / "blog/post/index/notes/a.txt", "a");
    // The parent's file keeps its name, and the one moving up becomes hero-1.png.
    write_text(vault / "blog/post/hero.png", "old");
    EXPECT_EQ(repaired("blog/post"), "blog/post/index.md");
    EXPECT_EQ(read_text(vault / "blog/post/index.md"), "note");
    EXPECT_EQ(read_text(vault / "blog/post/hero.png"), "old");
    EXPECT_EQ(read_text(vault / "blog/post/hero-1.png"), "new");
    EXPECT_EQ(read_text(vault / "blog/post/notes/a.txt"), "a");
    EXPECT_FALSE(fs::exists(vault / "blog/post/index"));
    // A repaired folder is no longer proposed.
    EXPECT_EQ(found(), Lines {});
}

TEST_F(FolderNoteRepairs, RepairRefusals)
{
    write_text(vault / "images/index/a.png", "a");
    write_text(vault / "images/index/b", "b");
    write_text(vault / "images/b", "old b");
    EXPECT_EQ(repaired("images"), "error: nothing was moved");
    EXPECT_EQ(read_text(vault / "images/a.png"), "a");
    EXPECT_EQ(read_text(vault / "images/b-1"), "b");

    write_text(vault / "done/index.md", "");
    fs::create_directories(vault / "done/index");
    write_text(vault / "plain/x.md", "");
    write_text(vault / "file.md", "");
    // The folder's own index.md is enough for a refusal, before the empty nested folder matters.
    EXPECT_EQ(repaired("done"), "error: this folder already holds its own index file");
    EXPECT_EQ(repaired("plain"), "error: no nested entry folder to repair");
    EXPECT_EQ(repaired("file.md"), "error: not a folder");
    EXPECT_EQ(repaired("plain", "../x"), "error: invalid index file name");
    write_text(vault / "spaces/index/index.md", "");
    // A blank index name falls back to "index".
    EXPECT_EQ(repaired("spaces", "  "), "spaces/index.md");
}

TEST_F(FolderNoteRepairs, NothingComesInFromOutside)
{
    write_text(temp / "outside/index.md", "secret");
    fs::create_directories(vault / "entry");
    // The nested folder is itself a link, so moving its content up would pull an outside file into
    // the vault.
    fs::create_directory_symlink(temp / "outside", vault / "entry/index");
    EXPECT_EQ(repaired("entry"), "error: path escapes vault");
    EXPECT_EQ(read_text(temp / "outside/index.md"), "secret");
    EXPECT_FALSE(fs::exists(vault / "entry/index.md"));
}
