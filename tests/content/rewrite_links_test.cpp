/*
 * Runs rewrite_links on vaults where a note or image already sits at its new path, and compares
 * the text of the notes that link to it. Each move is then cross-checked with scan_links, so that
 * rewriting and scanning agree on what a link means. Further tests cover links by site address,
 * files that must be skipped, symbolic links that lead out of the vault, and the slug, route and
 * splice helpers underneath.
 */
#include "content/link_paths.hpp"
#include <algorithm>
#include "content/rewrite_links.hpp"
#include "content/scan_links.hpp"
#include "content/site_routes.hpp"
#include "vault/vault_support.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {
namespace {

using RewriteLinks = test::OpenVault;

// One linking note; before and after leave out the final newline, which the test adds on both
// writing and comparing. Equal texts mean that the note must not be touched.
struct Note {
    std::string path;
    std::string before;
    std::string after;
};

struct Move {
    char const* name;
    std::string from;
    std::string to;
    std::vector<std::string> others; // files that exist beside the notes
    std::vector<Note> notes;
    // The default has no slug, so the page address follows the file path. One row replaces it with
    // frontmatter that sets a slug, and there links to /blog/old must stay.
    std::string moved_text { "# Moved\n" };
};

TEST_F(RewriteLinks, PointsEveryLinkAtTheMovedNote)
{
    std::vector<Move> const moves {
        { "within a folder", "blog/old.md", "blog/new.md", {},
            { { "blog/a.md", "[x](old.md) [x](./old.md#part)", "[x](new.md) [x](new.md#part)" },
                { "about.md", "[x](blog/old.md)", "[x](blog/new.md)" },
                { "blog/2024/b.md", "[x](../old.md) [y](<../old.md>)", "[x](../new.md) [y](<../new.md>)" } } },
        { "into a deeper folder", "notes/old.md", "archive/2024/new note.md", {},
            { { "notes/a.md", "[x](old.md \"t\")", "[x](../archive/2024/new%20note.md \"t\")" },
                { "archive/2024/c.md", "[x](../../notes/old)", "[x](new%20note.md)" } } },
        { "out of a folder to the root", "docs/guide/setup.md", "setup.md", {},
            { { "docs/guide/a.md", "[x](setup.md) [[setup]]", "[x](../../setup.md) [[setup]]" },
                { "b.md", "[x](docs/guide/setup.md) [[docs/guide/setup|S]]", "[x](setup.md) [[setup|S]]" } } },
        { "routes follow a note without slug", "blog/old.md", "blog/new.md", {},
            { { "a.md", "[x](/blog/old) [x](/blog/old/) [x](/blog/old.md#top) [x](/blog/Old)",
                "[x](/blog/new) [x](/blog/new/) [x](/blog/new#top) [x](/blog/new)" } } },
        { "routes stay for a note with a slug", "blog/old.md", "blog/new.md", {},
            { { "a.md", "[x](/blog/old) [x](/blog/old/)", "[x](/blog/old) [x](/blog/old/)" } }, "---\nslug: my-post\n---\n" },
        { "wikilinks and embeds by name", "guide.md", "manual.md", {},
            { { "a.md", "[[guide]] [[ guide |the guide]] [[guide.md]] ![[guide]] [[archive/guide]] [[Guide#Part]]",
                "[[manual]] [[ manual |the guide]] [[manual.md]] ![[manual]] [[manual]] [[manual#Part]]" } } },
        { "a shorter namesake keeps its links", "archive/guide.md", "archive/handbook.md", { "guide.md" },
            { { "a.md", "[[guide]] [[archive/guide]]", "[[guide]] [[handbook]]" } } },
        { "a name that would lead elsewhere gets its path", "x/plan.md", "y/todo.md", { "todo.md" },
            { { "a.md", "[[plan]]", "[[y/todo]]" } } },
        { "a relative link that the root would steal", "blog/old.md", "blog/intro.md", { "intro.md" },
            { { "blog/a.md", "[x](old.md)", "[x](./intro.md)" } } },
        { "a bare link read from the root", "intro.md", "guides/intro.md", {},
            { { "blog/a.md", "[x](intro)", "[x](../guides/intro.md)" } } },
        { "a moved image", "img/a.png", "img/b.png", {},
            { { "notes/page.md", "![x](../img/a.png) ![[a.png]] ![[a]]", "![x](../img/b.png) ![[b.png]] ![[b]]" } }, "png" },
        { "code is never rewritten", "old.md", "new.md", {},
            { { "a.md", "`[x](old.md)`\n```\n[x](old.md)\n```\n[ref]: old.md", "`[x](old.md)`\n```\n[x](old.md)\n```\n[ref]: new.md" } } },
        { "other links stay", "old.md", "new.md", { "other.md" },
            { { "a.md", "[x](other.md) [[other]] [x](https://x.y/old.md) [x](#old)", "[x](other.md) [[other]] [x](https://x.y/old.md) [x](#old)" } } },
    };
    for (auto const& move : moves) {
        SCOPED_TRACE(move.name);
        // Every move gets a fresh folder, since files left from an earlier row could win a name in
        // a later one.
        test::TempFolder move_folder;
        auto const root = move_folder / "vault";
        std::filesystem::create_directories(root);
        // scan_links refuses a vault outside the open project, so the new root has to be opened
        // before it is used.
        open(root);
        // Only the new path is written: the rewrite runs after the move and has to work without
        // the old file.
        test::write_text(root / move.to, move.moved_text);
        for (auto const& other : move.others)
            test::write_text(root / other, "other\n");
        for (auto const& note : move.notes)
            test::write_text(root / note.path, note.before + "\n");
        auto result = rewrite_links(root, move.from, move.to);
        ASSERT_TRUE(result) << result.error();
        for (auto const& note : move.notes) {
            SCOPED_TRACE(note.path);
            EXPECT_EQ(test::read_text(root / note.path), note.after + "\n");
            auto const listed = std::ranges::find(result->changed, (root / note.path).string()) != result->changed.end();
            // The changed list must name a note exactly when its text differs, so a note written
            // back unchanged but listed would fail here.
            EXPECT_EQ(listed, note.before != note.after);
        }
        // Whatever was rewritten now resolves, by link scanning's own rules, to the moved note.
        auto links = scan_links(root);
        ASSERT_TRUE(links) << links.error();
        for (auto const& link : *links)
            EXPECT_NE(link.target_rel, move.from) << link.source_rel << ": " << link.raw;
    }
}

TEST_F(RewriteLinks, LinksByTheSiteAddressTakeTheNewOne)
{
    struct Row {
        char const* name;
        // The old page address, then the new one. Here the address changes apart from the file
        // path, so it is passed in instead of being derived from guides/setup.md.
        AddressChange address;
        std::string before;
        std::string after;
    };
    // A link keeps its own trailing slash, query and fragment whatever form the address was given
    // in: /Docs/Setup/?v=2#top becomes /docs/install/?v=2#top. Two slashes in front name another
    // host, and /docs/setup/more/ is a different page, so both stay. /docs/setup/ and /docs/Setup
    // count as the same address, so that row changes nothing.
    std::vector<Row> const rows {
        { "in the form written", { "/docs/setup/", "/docs/install/" },
            "[a](/docs/setup/) [b](/docs/setup) [c](/Docs/Setup/?v=2#top) [d](//docs/setup/) [e](/docs/setup/more/)",
            "[a](/docs/install/) [b](/docs/install) [c](/docs/install/?v=2#top) [d](//docs/setup/) [e](/docs/setup/more/)" },
        { "the address given without its slash", { "/docs/setup", "/docs/install" }, "[a](/docs/setup/)", "[a](/docs/install/)" },
        { "a page that keeps its address", { "/docs/setup/", "/docs/Setup" }, "[a](/docs/setup/) [b](/docs/setup)",
            "[a](/docs/setup/) [b](/docs/setup)" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        test::write_text(vault / "guides/install.md", "# Install\n");
        test::write_text(vault / "a.md", row.before + "\n");
        auto result = rewrite_links(vault, "guides/setup.md", "guides/install.md", row.address);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(test::read_text(vault / "a.md"), row.after + "\n");
    }
}

TEST(SiteRoutes, AddressesCompareAsTheSiteServesThem)
{
    // The key drops the query and fragment, merges repeated slashes, lowers the case and cuts the
    // final slash, so addresses that differ only in these compare equal.
    EXPECT_EQ(route_key("/en//guides/Images/?q=1#top"), "/en/guides/images");
    EXPECT_EQ(route_key("/caf%C3%A9/"), "/café");
    EXPECT_EQ(route_key("/"), "/");
    // Merging and cutting slashes must still leave the root as one slash and not as an empty key.
    EXPECT_EQ(route_key("///"), "/");
    EXPECT_EQ(site_routes_from_json(nlohmann::json::array()).error(),
        "The site's page addresses must come as an object of addresses and entry paths.");
    // A braced list of pairs that start with a string becomes a JSON object, so this is { "/a/": 1
    // } and fails on its value, not on its shape.
    EXPECT_EQ(site_routes_from_json(nlohmann::json { { "/a/", 1 } }).error(), "The entry path of the page address /a/ is not a text.");
}

TEST_F(RewriteLinks, SkipsWhatItCannotReadAndRefusesBadArguments)
{
    test::write_text(vault / "new.md", "x");
    test::write_text(vault / "big.md", std::string(2 * 1024 * 1024, 'x') + "[x](old.md)");
    // E9 followed by a space is not valid UTF-8, so the note counts as skipped and its bytes must
    // come back untouched.
    test::write_text(vault / "latin1.md", "caf\xE9 [x](old.md)");
    auto result = rewrite_links(vault, "old.md", "new.md");
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->changed.empty());
    EXPECT_EQ(result->skipped.size(), 2u);
    EXPECT_EQ(test::read_text(vault / "latin1.md"), "caf\xE9 [x](old.md)");

    // Both arguments are empty once slashes and the leading prefix are normalized.
    EXPECT_EQ(rewrite_links(vault, "./", "new.md").error(), "empty path");
    EXPECT_EQ(rewrite_links(vault, "old.md", "\\").error(), "empty path");
}

TEST_F(RewriteLinks, NeverWritesThroughALinkOutOfTheProject)
{
    test::TempFolder outside;
    test::write_text(outside / "notes/a.md", "[x](old.md)\n");
    test::write_text(outside / "b.md", "[x](old.md)\n");
    std::filesystem::create_directory_symlink(outside / "notes", vault / "notes");
    std::filesystem::create_symlink(outside / "b.md", vault / "b.md");
    test::write_text(vault / "inside.md", "[x](old.md)\n");
    // This link stays inside the vault, so inside.md can be reached under two names. It must be
    // changed and listed once, and alias.md must remain a link instead of being replaced by a
    // regular file.
    std::filesystem::create_symlink(vault / "inside.md", vault / "alias.md");
    test::write_text(vault / "new.md", "x");
    auto result = rewrite_links(vault, "old.md", "new.md");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(test::read_text(outside / "notes/a.md"), "[x](old.md)\n");
    EXPECT_EQ(test::read_text(outside / "b.md"), "[x](old.md)\n");
    EXPECT_EQ(test::read_text(vault / "inside.md"), "[x](new.md)\n");
    EXPECT_TRUE(std::filesystem::is_symlink(vault / "alias.md"));
    EXPECT_EQ(result->changed.size(), 1u);
}

TEST(LinkPaths, SlugsRoutesAndSplices)
{
    EXPECT_EQ(github_slug("Hello, World!"), "hello-world");
    EXPECT_EQ(github_slug("Q&A Tips"), "qa-tips");
    EXPECT_EQ(github_slug("Grüße 2024"), "grüße-2024");
    // Each space gives its own dash; runs are not merged.
    EXPECT_EQ(github_slug("a  b"), "a--b");
    EXPECT_EQ(site_path_for("Blog Posts/My First Post.md", true), "/blog-posts/my-first-post/");
    EXPECT_EQ(site_path_for("docs/guide/index.md", false), "/docs/guide");
    // An index note takes the address of its folder, but the one at the root has no folder name to
    // take and keeps /index.
    EXPECT_EQ(site_path_for("index.md", false), "/index");
    EXPECT_EQ(relative_url("notes", "archive/2024/new note.md"), "../archive/2024/new%20note.md");
    EXPECT_EQ(relative_url("", "a.md"), "a.md");
    // Ranges are half-open and applied by start, whatever order they come in. [1,2) turns b into Y
    // and [3,5) turns de into X. [4,6) overlaps the latter, [5,9) runs past the 6 characters and
    // [2,1) is reversed, so those three are dropped.
    EXPECT_EQ(apply_replacements("abcdef", { { 3, 5, "X" }, { 1, 2, "Y" }, { 4, 6, "Z" }, { 5, 9, "W" }, { 2, 1, "V" } }), "aYcXf");
}

}
}
