/*
 * Carries one git-backed site through a whole update with real releases: prepare reports the plan,
 * theme_apply writes it, theme_finish commits it and theme_undo takes it back. The suite fetches
 * both releases once into a shared folder, and the test derives the site's edited files from the
 * older one. Each stage feeds the next: the touched and added lists go from apply to finish and on
 * to undo, which also needs the `before` commit. Snapshots of git status and of the site's files,
 * taken at the start, are what the end must match.
 */
#include "theme_update/apply.hpp"
#include "theme_update/finish.hpp"
#include "theme_update/prepare.hpp"
#include "update_site.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::theme_update;
using nlohmann::json;
using velk::test::Layout;
using velk::test::read_text;
using velk::test::sh;
using velk::test::TempFolder;
using velk::test::write_text;

namespace {

// astro-pure 1.4.6 and 1.4.9 as published on the npm registry (pinned by integrity), served as the theme
// "demo" of a site on 1.4.6 that changed a component, reworded lines the release rewrites and added a
// dependency of its own.
class RealUpdate : public velk::test::UpdateSite, public testing::WithParamInterface<Layout> {
protected:
    static void SetUpTestSuite()
    {
        folder = new TempFolder;
        auto const command = std::string("bash '" VELK_SOURCE_DIR "/tests/theme_update/fetch_real_releases.sh' '")
            + folder->path().string() + "'";
        // The result is just stored here; the test body asserts it, so a failed fetch is reported
        // there with its own message.
        fetched = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { delete folder; }

    static FileMap release(char const* version)
    {
        return velk::test::read_tree(*folder / (std::string("astro-pure-") + version));
    }

    static inline TempFolder* folder = nullptr;
    static inline bool fetched = false;
};

std::string const own_line = "<!-- the site's own note -->\n";

}

TEST_P(RealUpdate, FromTheOlderToTheNewerReleaseAndBack)
{
    ASSERT_TRUE(fetched) << "npm pack of the pinned astro-pure releases failed";
    auto const old_release = release("1.4.6");
    auto const new_release = release("1.4.9");
    auto site_files = old_release;
    site_files["components/pages/PostPreview.astro"] += own_line;
    auto& copyright = site_files["components/pages/Copyright.astro"];
    // 14 is the length of the text searched for, so exactly that is swapped. If the release lacked
    // it, find would return npos and replace would throw.
    copyright.replace(copyright.find("publishDate },"), 14, "publishDate, updatedDate },");
    auto package = json::parse(site_files["package.json"]);
    package["dependencies"]["velk-own-dependency"] = "^1.0.0";
    // json keeps object keys sorted, so the dump also reorders the file; the checks below parse it
    // instead of comparing text.
    site_files["package.json"] = package.dump(2) + "\n";
    make_site(GetParam(), site_files, old_release, "1.4.6", new_release, "1.4.9");
    // Committed, then edited: one pending change that the update must neither commit nor lose.
    write_text(repo / "notes.md", "notes kept in the repository\n");
    sh(repo, "git add -A && git commit -qm notes");
    write_text(repo / "notes.md", "the repository's own notes, being edited\n");
    auto const status_before = status();
    auto const tree_before = velk::test::read_tree(site);

    auto preview = prepare(site.string(), std::nullopt, std::nullopt);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(status(), status_before);
    EXPECT_EQ(preview->from, "1.4.6");
    EXPECT_EQ(preview->to, "1.4.9");
    EXPECT_TRUE(preview->has_base);
    EXPECT_EQ(preview->added, std::vector<std::string> {});
    EXPECT_EQ(preview->updated, (std::vector<std::string> { "bun.lock", "index.ts", "plugins/link-preview.ts",
                                    "plugins/override-svg-attributes.ts", "plugins/rehype-external-links.ts",
                                    "utils/class-merge.ts", "utils/server.ts" }));
    EXPECT_EQ(preview->merged, std::vector<std::string> { "components/pages/PostPreview.astro" });
    EXPECT_EQ(preview->carried, std::vector<std::string> { "package.json" });
    EXPECT_EQ(preview->replaced, std::vector<std::string> { "components/pages/Copyright.astro" });
    EXPECT_EQ(preview->removed, std::vector<std::string> { "plugins/rehype-table.ts" });
    EXPECT_EQ(preview->deps_kept, std::vector<std::string> { "velk-own-dependency" });
    // notes.md is pending but no part of the update, so it is not reported, even in the Top layout
    // where it lies inside the site.
    EXPECT_EQ(preview->uncommitted, std::vector<std::string> {});

    auto applied = theme_apply(site.string());
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(read_text(site / "components/pages/PostPreview.astro"),
        new_release.at("components/pages/PostPreview.astro") + own_line);
    EXPECT_EQ(read_text(site / "components/pages/Copyright.astro"), new_release.at("components/pages/Copyright.astro"));
    auto const written_package = json::parse(read_text(site / "package.json"));
    EXPECT_EQ(written_package["version"], "1.4.9");
    EXPECT_EQ(written_package["dependencies"]["velk-own-dependency"], "^1.0.0");
    std::string changed;
    for (auto const& path : applied->touched)
        changed += path + "\n";
    // --relative hides paths outside the site, so the notes show up in the diff just for the Top
    // layout.
    auto with_notes = applied->touched;
    if (GetParam() == Layout::Top)
        with_notes.push_back("notes.md");
    // git lists paths in byte order, so notes.md has to move from the end to its place between
    // index.ts and package.json.
    std::ranges::sort(with_notes);
    std::string changed_now;
    for (auto const& path : with_notes)
        changed_now += path + "\n";
    EXPECT_EQ(sh(site, "git diff --name-only --relative"), changed_now);

    auto finished = theme_finish(site.string(), applied->touched, applied->added, "Update astro-pure to 1.4.9");
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(finished->touched, applied->touched);
    EXPECT_EQ(sh(site, "git show --format= --name-only --relative HEAD"), changed);
    EXPECT_EQ(status(), status_before);

    ASSERT_TRUE(theme_undo(site.string(), applied->before, finished->touched, finished->added, true,
        "Undo the astro-pure 1.4.9 update"));
    // Undo is judged by content, comparing the tree of the earlier commit with HEAD, so a new
    // commit on top is fine.
    EXPECT_EQ(sh(site, "git diff --name-only --relative " + applied->before + " HEAD"), "");
    EXPECT_EQ(velk::test::read_tree(site), tree_before);
    EXPECT_EQ(status(), status_before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealUpdate, testing::Values(Layout::Top, Layout::SubFolder),
    [](auto const& param_info) { return param_info.param == Layout::Top ? std::string("AtTheTop") : std::string("InASubFolder"); });
