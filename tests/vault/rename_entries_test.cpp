/*
 * Checks how notes and folders are renamed inside a vault: the name chosen, the refusals and what
 * moves along. Two helpers turn each answer into a path relative to the vault or a string starting
 * with "error: ", so tests compare short texts and then look at the disk. An index page is named
 * by its folder, so renaming it moves the folder. The later tests use links, and compare whole
 * trees before and after to show that nothing else changed.
 */
#include "vault/rename_entries.hpp"
#include "vault_support.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace velk::vault;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class RenameEntries : public velk::test::OpenVault {
protected:
    std::string renamed_note(fs::path const& rel, std::string_view slug)
    {
        auto const path = rename_note(vault, vault / rel, slug);
        return path ? fs::path(*path).lexically_relative(vault).string() : "error: " + path.error();
    }
    std::string renamed_folder(fs::path const& rel, std::string_view name)
    {
        auto const path = rename_folder(vault, vault / rel, name);
        return path ? fs::path(*path).lexically_relative(vault).string() : "error: " + path.error();
    }
};

}

TEST_F(RenameEntries, RenameNoteTakesTheFirstFreeSlug)
{
    write_text(vault / "note.md", "note");
    write_text(vault / "other.md", "1");
    write_text(vault / "other-1.md", "2");
    // The title becomes the slug "other". other.md and other-1.md are taken, so the note gets
    // other-2.md and both existing files keep their text.
    EXPECT_EQ(renamed_note("note.md", "Other"), "other-2.md");
    EXPECT_EQ(read_text(vault / "other-2.md"), "note");
    EXPECT_EQ(read_text(vault / "other.md"), "1");
    // No character of "!!!" can be used in a slug, so the fallback "untitled" is taken.
    EXPECT_EQ(renamed_note("other-2.md", "!!!"), "untitled.md");
    // A note does not collide with itself: it keeps its name instead of becoming untitled-1.md.
    EXPECT_EQ(renamed_note("untitled.md", "Untitled"), "untitled.md");
    write_text(vault / "Shout.MDX", "x");
    // Only the stem is changed; the extension keeps its spelling.
    EXPECT_EQ(renamed_note("Shout.MDX", "quiet"), "quiet.MDX");
    EXPECT_EQ(renamed_note("gone.md", "x"), "error: No such file or directory (os error 2)");
    write_text(vault / "data.json", "{}");
    EXPECT_EQ(renamed_note("data.json", "x"), "error: not a markdown file");
}

TEST_F(RenameEntries, CaseOnlyRenames)
{
    // Case-sensitive: the other spelling is free, so it is a plain rename.
    write_text(vault / "Post.md", "post");
    EXPECT_EQ(renamed_note("Post.md", "post"), "post.md");
    EXPECT_FALSE(fs::exists(vault / "Post.md"));
    EXPECT_EQ(read_text(vault / "post.md"), "post");

    // Two names for one file, as a case-insensitive mount shows them: through a temporary sibling.
    write_text(vault / "Page.md", "page");
    // rename(2) does nothing and reports success when both names are hard links to one file, so a
    // direct rename would leave Page.md in place. Going through a third name avoids that.
    fs::create_hard_link(vault / "Page.md", vault / "page.md");
    // Two conditions count together: the names differ only in case, and both lead to one file. The
    // same name twice fails the first.
    EXPECT_TRUE(is_case_only_rename(vault / "Page.md", vault / "page.md"));
    EXPECT_FALSE(is_case_only_rename(vault / "Page.md", vault / "Page.md"));
    EXPECT_FALSE(is_case_only_rename(vault / "Page.md", vault / "post.md"));
    EXPECT_EQ(renamed_note("Page.md", "page"), "page.md");
    EXPECT_FALSE(fs::exists(vault / "Page.md"));
    EXPECT_EQ(read_text(vault / "page.md"), "page");
    for (auto const& entry : fs::directory_iterator(vault))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".velk-rename-")) << entry.path();

    fs::create_directories(vault / "Drafts");
    EXPECT_EQ(renamed_folder("Drafts", "drafts"), "drafts");
    EXPECT_TRUE(fs::is_directory(vault / "drafts"));
}

TEST_F(RenameEntries, IndexPagesRenameTheirFolder)
{
    write_text(vault / "blog/hello/index.md", "hello");
    write_text(vault / "blog/hello/hero.png", "png");
    // The page's name is its folder's name, so "hello" becomes "world" and the image beside the
    // page moves with it.
    EXPECT_EQ(renamed_note("blog/hello/index.md", "World"), "blog/world/index.md");
    EXPECT_EQ(read_text(vault / "blog/world/hero.png"), "png");
    write_text(vault / "blog/again/INDEX.MDX", "again");
    // INDEX.MDX is recognised as an index page whatever its case. Since "world" is taken, the
    // folder gets the number, and the file name stays as it is.
    EXPECT_EQ(renamed_note("blog/again/INDEX.MDX", "world"), "blog/world-1/INDEX.MDX");
    EXPECT_EQ(renamed_note("blog/world/index.md", "world"), "blog/world/index.md");
    EXPECT_EQ(renamed_note("blog/world/index.md", "Index"),
        "error: \"index\" cannot be used as a slug: the entry folder would be named after its own index file");

    // At the top of the vault the folder to rename would be the vault itself, so this page is
    // refused.
    write_text(vault / "index.md", "root");
    EXPECT_EQ(renamed_note("index.md", "home"),
        "error: this index page is named by the content folder itself, which cannot be renamed from here");

    write_text(vault / "docs/index.md", "docs");
    // A page in a hidden folder counts as well, since it would move with the folder just the same.
    write_text(vault / "docs/.hidden/more.md", "more");
    EXPECT_EQ(renamed_note("docs/index.md", "guide"), "error: this page's folder holds 1 other page, which would move "
                                                      "with it. Rename the folder from the file tree if that is what you want");
    // With these there are 151 other pages, yet the message says 100: the count stops there
    // instead of walking a large tree to its end.
    for (int i = 0; i < 150; ++i)
        write_text(vault / "docs/node_modules" / (std::to_string(i) + ".md"), "");
    EXPECT_EQ(renamed_note("docs/index.md", "guide"), "error: this page's folder holds 100 other pages, which would move "
                                                      "with it. Rename the folder from the file tree if that is what you want");
    EXPECT_TRUE(fs::exists(vault / "docs/index.md"));
}

TEST_F(RenameEntries, CountOtherNotesSurvivesALinkLoop)
{
    write_text(vault / "loop/index.md", "");
    write_text(vault / "loop/a.md", "");
    // The link points back at its own parent, so a walk that followed it would meet a.md again at
    // each level. The answer is 1: a.md alone, without the index page passed in.
    fs::create_directory_symlink(vault / "loop", vault / "loop/again");
    EXPECT_EQ(count_other_notes(vault / "loop", vault / "loop/index.md"), 1u);
}

TEST_F(RenameEntries, RenameFolderRules)
{
    fs::create_directories(vault / "drafts");
    fs::create_directories(vault / "taken");
    fs::create_directories(vault / "empty");
    write_text(vault / "file.md", "");
    // Spaces and slashes around the name are trimmed, but its capitals are kept, unlike in a
    // note's slug.
    EXPECT_EQ(renamed_folder("drafts", "  /Drafts/ "), "Drafts");
    EXPECT_EQ(renamed_folder("Drafts", "Drafts"), "Drafts");
    EXPECT_EQ(renamed_folder("Drafts", ".."), "error: invalid folder name");
    EXPECT_EQ(renamed_folder("Drafts", "a/b"), "error: invalid folder name");
    EXPECT_EQ(renamed_folder("Drafts", "a..b"), "error: invalid folder name");
    EXPECT_EQ(renamed_folder("Drafts", "   "), "error: invalid folder name");
    // A taken folder name is refused and gets no number, unlike a taken slug.
    EXPECT_EQ(renamed_folder("Drafts", "taken"), "error: \"taken\" already exists here");
    // rename(2) would silently replace an empty folder.
    EXPECT_EQ(renamed_folder("Drafts", "empty"), "error: \"empty\" already exists here");
    EXPECT_TRUE(fs::is_directory(vault / "Drafts"));
    EXPECT_EQ(renamed_folder("file.md", "x"), "error: not a folder");
    // Called directly because the helper only takes paths below the vault.
    EXPECT_EQ(rename_folder(vault, vault, "x").error(), "cannot rename the vault root");
}

TEST_F(RenameEntries, NothingMovesOutOfTheVault)
{
    fs::create_directories(temp / "outside/folder");
    write_text(temp / "outside/note.md", "secret");
    // Both links lie in the vault but lead out of it, so a check of the written path alone would
    // let them through.
    fs::create_directory_symlink(temp / "outside/folder", vault / "linked");
    fs::create_symlink(temp / "outside/note.md", vault / "linked.md");
    EXPECT_EQ(renamed_folder("linked", "mine"), "error: path escapes vault");
    EXPECT_EQ(renamed_note("linked.md", "mine"), "error: path escapes vault");
    EXPECT_TRUE(fs::exists(temp / "outside/note.md"));
    EXPECT_TRUE(fs::exists(temp / "outside/folder"));
}

namespace {

// Every entry below `folder`, links not followed: "dir", "-> target" or the file's text.
std::map<std::string, std::string> entries_below(fs::path const& folder)
{
    std::map<std::string, std::string> entries;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        auto const rel = entry.path().lexically_relative(folder).string();
        // The link test comes first because is_directory follows a link and would record one to a
        // folder as "dir".
        if (entry.is_symlink())
            entries[rel] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[rel] = "dir";
        else
            entries[rel] = read_text(entry.path());
    }
    return entries;
}

}

// The entry the user picked is the one renamed: a link, never the folder or note it leads to.
TEST_F(RenameEntries, RenamingALinkRenamesTheLinkItself)
{
    write_text(vault / "blog/post.md", "the real post");
    fs::create_directories(vault / "drafts");
    // The targets are relative to the folder that holds the link, so they stay valid when a link
    // is renamed within drafts.
    fs::create_directory_symlink("../blog", vault / "drafts/shortcut");
    fs::create_directory_symlink("../blog", vault / "drafts/also");
    fs::create_symlink("../blog/post.md", vault / "drafts/linked.md");
    auto const before = entries_below(vault);

    struct Case {
        char const* name;
        std::function<std::string()> rename;
        std::string answer;
        // The link that moved to the answer's path; none for a refusal.
        char const* moved;
    };
    // Two rows are easy to get wrong. A final slash makes the system resolve the link to its
    // folder, so it must not decide what is renamed. And "shortcut" and "also" lead to one folder,
    // so comparing what they resolve to would take them for the same entry and miss the name
    // collision.
    for (auto const& row : std::initializer_list<Case> {
             { "a folder link", [&] { return renamed_folder("drafts/shortcut", "mine"); }, "drafts/mine", "drafts/shortcut" },
             { "a folder link named with a final slash", [&] { return renamed_folder("drafts/shortcut/", "mine"); },
                 "drafts/mine", "drafts/shortcut" },
             { "a note link", [&] { return renamed_note("drafts/linked.md", "Renamed"); }, "drafts/renamed.md",
                 "drafts/linked.md" },
             { "a folder link onto another link to the same folder",
                 [&] { return renamed_folder("drafts/shortcut", "also"); }, "error: \"also\" already exists here", nullptr },
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rename(), row.answer);
        // The expected tree is the old one with a single key moved. Its value is the link's target
        // text, so a link replaced by a folder or pointed elsewhere fails as well.
        auto expected = before;
        if (row.moved) {
            expected[row.answer] = expected[row.moved];
            expected.erase(row.moved);
        }
        EXPECT_EQ(entries_below(vault), expected);
        // Puts the link back, because each row is checked against the same starting tree.
        if (row.moved)
            fs::rename(vault / row.answer, vault / row.moved);
    }
}

// A link outside the vault that leads into it does not make its place part of the vault.
TEST_F(RenameEntries, ALinkOutsideTheVaultIsNotRenamedOrFollowed)
{
    write_text(vault / "blog/post.md", "the real post");
    fs::create_directories(temp / "outside");
    fs::create_symlink(vault / "blog/post.md", temp / "outside/post.md");
    fs::create_directory_symlink(vault / "blog", temp / "outside/blog");
    fs::create_directory_symlink(vault, temp / "outside/vault");
    // Taken over the whole temp folder, because the links lie beside the vault and a change on
    // either side has to show.
    auto const before = entries_below(temp.path());

    EXPECT_EQ(rename_note(vault, temp / "outside/post.md", "x").error(), "path escapes vault");
    EXPECT_EQ(rename_folder(vault, temp / "outside/blog", "x").error(), "path escapes vault");
    // This link resolves to the vault itself, so it gets the answer for the root and not the one
    // for a path outside.
    EXPECT_EQ(rename_folder(vault, temp / "outside/vault", "x").error(), "cannot rename the vault root");
    EXPECT_EQ(entries_below(temp.path()), before);
}
