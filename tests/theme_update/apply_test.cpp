/*
 * Drives theme updates from check to undo against a real git repository, comparing git output,
 * file trees and HEAD at each stage. Control goes from prepare, which works out the plan, to
 * theme_apply, which writes it to the working tree, then to theme_finish, which commits it;
 * theme_undo can follow either of the last two. The `before` commit and the touched and added
 * lists returned by one step are the input of the next. An applied update stays readable through
 * theme_pending until it is finished, and theme_apply refuses a plan once the site's files have
 * moved on from it.
 */
#include "theme_update/apply.hpp"
#include "theme_update/finish.hpp"
#include "theme_update/prepare.hpp"
#include "theme_update/site_git.hpp"
#include "update_site.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::theme_update;
using nlohmann::json;
using velk::test::Layout;
using velk::test::read_text;
using velk::test::sh;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// Gives the tests their suite name; googletest builds a new fixture object for each TEST_F, so no
// test sees another's site.
class ThemeApply : public velk::test::UpdateSite { };

// Sorted, because it is compared as an exact vector. Updated, merged, replaced, added and removed
// paths are mixed here, so src/old.txt is listed although applying deletes it.
std::vector<std::string> const demo_touched { "package.json", "public/fresh/x.txt", "src/components/Header.astro",
    "src/layouts/Base.astro", "src/old.txt", "src/pages/new/index.astro" };

}

// The whole way of an update with the site's own edits: the preview changes nothing, applying writes the
// plan (committing a pending edit of a touched file first), finishing commits the update with what
// installing and building changed but not the user's own files, and undoing takes it all back.
TEST_F(ThemeApply, PreviewApplyFinishAndUndo)
{
    make_demo_site();
    // A tracked file with an uncommitted edit, so the plan must list it under `uncommitted` and
    // applying must commit it before overwriting it. The draft below is untracked and outside the
    // plan.
    write_text(site / "src/layouts/Base.astro", "base\nmine\n");
    write_text(site / "draft.md", "an untracked draft\n");
    auto const status_before = status();
    auto const tree_before = velk::test::read_tree(site);
    // Folders are recorded apart from files because git does not track empty folders, so `git
    // status` would not show one left behind.
    auto const folders_before = velk::test::read_folders(site);

    auto preview = prepare(site.string(), std::nullopt, std::nullopt);
    ASSERT_TRUE(preview) << preview.error();
    // Compared as parsed JSON, so the order of members is free but the order inside each array
    // counts.
    EXPECT_EQ(json(*preview), json::parse(
        R"({"theme":"demo","from":"1.0.0","to":"1.1.0","hasBase":true,)"
        R"("added":["public/fresh/x.txt","src/pages/new/index.astro"],"updated":["package.json"],)"
        R"("merged":["src/components/Header.astro"],"carried":[],"replaced":["src/layouts/Base.astro"],)"
        R"("removed":["src/old.txt"],"kept":[],"settings":{"carried":[],"notCarried":[],"blocks":[]},"depsKept":[],)"
        R"("uncommitted":["src/layouts/Base.astro"]})"));
    EXPECT_EQ(status(), status_before);
    EXPECT_EQ(velk::test::read_tree(site), tree_before);

    auto applied = theme_apply(site.string());
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(applied->touched, demo_touched);
    EXPECT_EQ(applied->added, (std::vector<std::string> { "public/fresh/x.txt", "src/pages/new/index.astro" }));
    EXPECT_EQ(applied->theme, "demo");
    EXPECT_EQ(applied->to, "1.1.0");
    // `before` is the commit made just now for the pending edit, not the HEAD that prepare saw.
    // Undoing back to it therefore brings the user's edit back too.
    EXPECT_EQ(applied->before, head());
    EXPECT_EQ(sh(repo, "git log -1 --format=%s --name-only"), "Before theme update\n\nsrc/layouts/Base.astro\n");
    // A merge of both sides: the first line is the release's, the fifth is the site's own edit.
    EXPECT_EQ(read_text(site / "src/components/Header.astro"), "ONE\ntwo\nthree\nfour\nfive mine\n");
    // This file is replaced, not merged, so the user's second line now lives only in the commit
    // checked above.
    EXPECT_EQ(read_text(site / "src/layouts/Base.astro"), "base 2\n");
    EXPECT_FALSE(fs::exists(site / "src/old.txt"));
    // The blank first column means nothing is staged: applying writes the working tree and leaves
    // the update itself uncommitted.
    EXPECT_EQ(status(),
        " M package.json\n M src/components/Header.astro\n M src/layouts/Base.astro\n D src/old.txt\n"
        "?? draft.md\n?? public/fresh/x.txt\n?? src/pages/new/index.astro\n");
    EXPECT_EQ(theme_pending(site.string()).value(), *applied);

    // What installing and building leave behind.
    write_text(site / "pnpm-lock.yaml", "lockfileVersion: 9\n");
    // This file and the lockfile are expected in the update's commit, while the two written after
    // them must stay untracked.
    write_text(site / "src/generated.ts", "export {}\n");
    write_text(site / "components/user/mine.astro", "mine\n");
    write_text(site / "dist/index.html", "<html>\n");
    // Finishing takes the lists from applying and returns longer ones, with the lockfile and
    // src/generated.ts added. Undo is given the longer lists, since the shorter ones do not name
    // those two files.
    auto finished = theme_finish(site.string(), applied->touched, applied->added, "Update demo to 1.1.0");
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(finished->touched, (std::vector<std::string> { "package.json", "pnpm-lock.yaml", "public/fresh/x.txt",
                                     "src/components/Header.astro", "src/generated.ts", "src/layouts/Base.astro",
                                     "src/old.txt", "src/pages/new/index.astro" }));
    EXPECT_EQ(finished->added, (std::vector<std::string> { "pnpm-lock.yaml", "public/fresh/x.txt", "src/generated.ts",
                                   "src/pages/new/index.astro" }));
    EXPECT_EQ(sh(repo, "git log -1 --format=%s --name-status"),
        "Update demo to 1.1.0\n\nM\tpackage.json\nA\tpnpm-lock.yaml\nA\tpublic/fresh/x.txt\n"
        "M\tsrc/components/Header.astro\nA\tsrc/generated.ts\nM\tsrc/layouts/Base.astro\nD\tsrc/old.txt\n"
        "A\tsrc/pages/new/index.astro\n");
    EXPECT_EQ(status(), "?? components/user/mine.astro\n?? dist/index.html\n?? draft.md\n");
    // By now the release archive is kept in the data folder under theme name and version, with the
    // same content as the downloaded one.
    EXPECT_EQ(read_text(data_home.folder() / "theme-releases/demo-1.1.0.zip"), read_text(temp / "new.zip"));
    EXPECT_EQ(theme_pending(site.string()).value(), std::nullopt);

    // The fifth argument decides whether the undo is committed. With true the message becomes a
    // commit subject; the next test passes false and its message is never used.
    ASSERT_TRUE(theme_undo(site.string(), applied->before, finished->touched, finished->added, true,
        "Undo the demo 1.1.0 update"));
    EXPECT_EQ(sh(repo, "git log -1 --format=%s"), "Undo the demo 1.1.0 update\n");
    EXPECT_EQ(sh(repo, "git diff --name-only " + applied->before + " HEAD"), "");
    EXPECT_EQ(status(), "?? components/user/mine.astro\n?? dist/index.html\n?? draft.md\n");
    auto tree = velk::test::read_tree(site);
    // Undo leaves these two user files in place, so they are taken out of the snapshot before it
    // is compared with the one from before the update.
    for (auto const* left : { "components/user/mine.astro", "dist/index.html" })
        tree.erase(left);
    auto expected = tree_before;
    expected["src/layouts/Base.astro"] = "base\nmine\n";
    EXPECT_EQ(tree, expected);
    auto folders = velk::test::read_folders(site);
    // With the folders of the leftover files set aside, equality shows that undo also removed the
    // folders that applying had created, such as public/fresh.
    for (auto const* left : { "components", "components/user", "dist" })
        folders.erase(left);
    EXPECT_EQ(folders, folders_before);
    // A successful undo uses up its record, so repeating the same call is refused.
    auto const again = theme_undo(site.string(), applied->before, finished->touched, finished->added, true, "again");
    EXPECT_EQ(again.error(), "Velk has no record of this theme update, so it cannot undo it.");
}

// Undoing an update never loses what the user changed after it: a file edited since the update wrote it
// is committed first, then put back.
TEST_F(ThemeApply, UndoKeepsALaterEditInACommit)
{
    make_demo_site();
    ASSERT_TRUE(prepare(site.string(), std::nullopt, std::nullopt));
    auto applied = theme_apply(site.string());
    ASSERT_TRUE(applied) << applied.error();
    // One merged file and one added file are edited while the update is applied but not finished,
    // so undo has to work without a commit of the update.
    write_text(site / "src/components/Header.astro", "ONE\ntwo\nthree\nfour\nfive mine\nsix, after the update\n");
    write_text(site / "src/pages/new/index.astro", "my new page\n");

    ASSERT_TRUE(theme_undo(site.string(), applied->before, applied->touched, applied->added, false, "unused"));
    // Nothing was pending when the update was applied, so no commit for it stands between these
    // two. The undo adds none of its own either.
    EXPECT_EQ(sh(repo, "git log -2 --format=%s"), "Before undoing the theme update\nstart\n");
    EXPECT_EQ(sh(repo, "git show HEAD:src/components/Header.astro"), "ONE\ntwo\nthree\nfour\nfive mine\nsix, after the update\n");
    EXPECT_EQ(sh(repo, "git show HEAD:src/pages/new/index.astro"), "my new page\n");
    // The text from before the update returns, including the site's own fifth line, which was part
    // of the first commit.
    EXPECT_EQ(read_text(site / "src/components/Header.astro"), "one\ntwo\nthree\nfour\nfive mine\n");
    // Folders that existed only for added files go with them, even though the user had edited the
    // file inside.
    EXPECT_FALSE(fs::exists(site / "src/pages"));
    EXPECT_FALSE(fs::exists(site / "public"));
    // With a single commit, `git diff` compares it with the working tree. HEAD holds the later
    // edits, yet the tracked files on disk match `before` again.
    EXPECT_EQ(sh(repo, "git diff --name-only " + applied->before), "");
}

// Every refusal leaves the site and its repository as they were.
TEST_F(ThemeApply, FailuresChangeNothing)
{
    struct Row {
        char const* name;
        // Changes the site (already committed as the demo site) before preparing.
        std::function<void(fs::path const&)> before_prepare;
        // Changes the site between preparing and applying.
        std::function<void(fs::path const&)> before_apply;
        // The exact error of theme_apply; prepare is expected to succeed in every row.
        std::string error;
    };
    Row const rows[] = {
        { "a file where a new folder is needed",
            [](fs::path const& folder) {
                // public/fresh as a plain file cannot hold x.txt, which surfaces as "Not a
                // directory" during the write. It is committed so that the site has no pending
                // edit.
                write_text(folder / "public/fresh", "a file\n");
                sh(folder, "git add -A && git commit -qm file");
            },
            nullptr, "Could not write public/fresh/x.txt: Not a directory (os error 20)\n\nNothing was changed." },
        { "a file changed since preparing", nullptr,
            [](fs::path const& folder) { write_text(folder / "src/layouts/Base.astro", "base, edited meanwhile\n"); },
            "Check for the update again first." },
        { "a file created since preparing", nullptr,
            [](fs::path const& folder) { write_text(folder / "src/pages/new/index.astro", "mine\n"); },
            "Check for the update again first." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the repository is deleted and built anew to keep one
        // row's changes out of the next.
        fs::remove_all(temp / "repo");
        make_demo_site();
        if (row.before_prepare)
            row.before_prepare(site);
        ASSERT_TRUE(prepare(site.string(), std::nullopt, std::nullopt));
        if (row.before_apply)
            row.before_apply(site);
        // Taken after the row's own change, so an edit the user made in between counts as state
        // that the refusal must preserve.
        auto const status_before = status();
        auto const tree_before = velk::test::read_tree(site);
        auto const head_before = head();
        auto applied = theme_apply(site.string());
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), row.error);
        EXPECT_EQ(status(), status_before);
        EXPECT_EQ(velk::test::read_tree(site), tree_before);
        // An unchanged HEAD also rules out a leftover "Before theme update" commit.
        EXPECT_EQ(head(), head_before);
        EXPECT_EQ(theme_pending(site.string()).value(), std::nullopt);
        // A failed attempt drops the plan. Even the first row, which failed with a write error,
        // now gets the request to check again.
        EXPECT_EQ(theme_apply(site.string()).error(), "Check for the update again first.");
    }
}

// A site without a commit is refused before anything is asked of the release host.
TEST_F(ThemeApply, ASiteWithoutACommitIsRefusedBeforeAnyRequest)
{
    // The false argument leaves the demo site without its first commit.
    make_demo_site(Layout::Top, false);
    auto preview = prepare(site.string(), std::nullopt, std::nullopt);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), NEEDS_GIT_MESSAGE);
    EXPECT_TRUE(server.requests().empty());
}

// A folder of the site that is a link to elsewhere is never written through: its paths are left out of
// the update.
TEST_F(ThemeApply, AFolderLinkedOutsideIsLeftOut)
{
    make_demo_site();
    auto const outside = temp / "outside";
    write_text(outside / "Base.astro", "base\n");
    fs::remove_all(site / "src/layouts");
    fs::create_directory_symlink(outside, site / "src/layouts");
    // Git stores the link itself, not the files behind it, and committing it keeps the status
    // clean.
    sh(repo, "git add -A && git commit -qm link");

    auto preview = prepare(site.string(), std::nullopt, std::nullopt);
    ASSERT_TRUE(preview) << preview.error();
    // The linked path is already missing from the plan, so the preview does not promise a change
    // that applying would skip.
    EXPECT_EQ(json(*preview)["updated"], json::array({ "package.json" }));
    EXPECT_EQ(json(*preview)["replaced"], json::array());
    auto applied = theme_apply(site.string());
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(std::ranges::count(applied->touched, "src/layouts/Base.astro"), 0);
    EXPECT_EQ(read_text(outside / "Base.astro"), "base\n");
    // A count of one shows that no extra file was created behind the link either.
    EXPECT_EQ(velk::test::read_tree(outside).size(), 1u);
}

// HEAD and main~1 are names git could resolve and -p looks like an option, yet they are refused
// like the empty string. In 12g4 the g is not a hexadecimal digit.
TEST_F(ThemeApply, UndoRefusesAnythingButACommitId)
{
    make_demo_site();
    for (auto const* before : { "HEAD", "", "12g4", "main~1", "-p" }) {
        SCOPED_TRACE(before);
        auto undone = theme_undo(site.string(), before, { "package.json" }, {}, true, "undo");
        ASSERT_FALSE(undone);
        EXPECT_EQ(undone.error(), "invalid commit");
    }
    EXPECT_EQ(status(), "");
}

// A theme file of the site that is a link to a file outside it is not written through, and the refusal says
// which file and why.
TEST_F(ThemeApply, ASiteFileLinkedOutsideIsRefusedWithASentence)
{
    make_demo_site();
    auto const outside = temp / "outside";
    write_text(outside / "Base.astro", "base\n");
    // The file has to go first, because create_symlink fails when the path exists.
    fs::remove(site / "src/layouts/Base.astro");
    fs::create_symlink(outside / "Base.astro", site / "src/layouts/Base.astro");
    sh(repo, "git add -A && git commit -qm link");
    auto const status_before = status();

    // Preparing accepts a linked file and the refusal comes from applying, unlike a linked folder,
    // whose paths are left out of the plan.
    ASSERT_TRUE(prepare(site.string(), std::nullopt, std::nullopt));
    auto const applied = theme_apply(site.string());
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(),
        "Could not write src/layouts/Base.astro: in this site it is a link to a file outside the site, and a theme "
        "update only writes inside the site. Replace the link with a copy of the file, then update again.\n\n"
        "Nothing was changed.");
    EXPECT_EQ(read_text(outside / "Base.astro"), "base\n");
    // Writing a new file over the path would leave the target intact but lose the link, so both
    // are checked.
    EXPECT_TRUE(fs::is_symlink(site / "src/layouts/Base.astro"));
    EXPECT_EQ(status(), status_before);
}
