#include "vault/file_kinds.hpp"
#include "vault_support.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::vault;
using nlohmann::json;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// "name" for files and "name/" for folders, children after their folder, sorted per level.
std::vector<std::string> outline(std::vector<Node> const& nodes, std::string const& prefix = {})
{
    std::vector<std::string> lines;
    auto sorted = nodes;
    std::ranges::sort(sorted, {}, &Node::name);
    for (auto const& node : sorted) {
        lines.push_back(prefix + node.name + (node.is_dir ? "/" : ""));
        if (node.children)
            for (auto& line : outline(*node.children, prefix + node.name + "/"))
                lines.push_back(std::move(line));
    }
    return lines;
}

class ListVault : public velk::test::OpenVault {
protected:
    void SetUp() override
    {
        OpenVault::SetUp();
        for (auto name : { "Notes.MD", "photo.JPEG", ".env", "data.env", "archive.tar.gz", ".velk/config.json", "blog/post.md",
                 ".github/workflows/ci.yml", "Node_Modules/x.md", "DIST/x.md", "target/x", ".obsidian/app.json", ".git/HEAD",
                 "build/.hidden.md", "src/.astro/types.d.ts", "empty/.keep" })
            write_text(vault / name, "x");
        fs::remove(vault / "empty/.keep");
    }
};

}

TEST(NodeKind, ByExtension)
{
    std::vector<std::pair<std::string, std::string>> const rows {
        { "Notes.MD", "markdown" }, { "a.mdx", "markdown" }, { "a.markdown", "markdown" }, { "photo.JPEG", "image" },
        { "a.svg", "image" }, { "song.opus", "audio" }, { "clip.3gp", "audio" }, { "clip.webm", "video" },
        { "doc.PDF", "pdf" }, { ".env", "other" }, { "data.env", "text" }, { "page.astro", "text" },
        { "x.canvas", "text" }, { "archive.tar.gz", "other" }, { "Makefile", "other" }, { "a.\xFF", "other" },
    };
    for (auto const& [name, kind] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(node_kind(name), kind);
    }
    EXPECT_TRUE(has_markdown_extension("README.MD"));
    EXPECT_FALSE(has_markdown_extension(".md"));
    EXPECT_FALSE(has_markdown_extension("notes.md.bak"));
}

TEST_F(ListVault, ListsWithHiddenEntriesButNeverTheAlwaysSkippedOnes)
{
    auto const listed = list_vault(vault, true);
    ASSERT_TRUE(listed) << listed.error();
    std::vector<std::string> const expected { ".env", ".github/", ".github/workflows/", ".github/workflows/ci.yml", ".velk/",
        ".velk/config.json", "archive.tar.gz", "blog/", "blog/post.md", "build/", "build/.hidden.md", "data.env", "empty/",
        "Notes.MD", "photo.JPEG", "src/", "src/.astro/", "src/.astro/types.d.ts" };
    auto got = outline(*listed);
    auto want = expected;
    std::ranges::sort(got);
    std::ranges::sort(want);
    EXPECT_EQ(got, want);
}

TEST_F(ListVault, LeavesDotEntriesOutUnlessAsked)
{
    auto const listed = list_vault(vault, false);
    ASSERT_TRUE(listed) << listed.error();
    auto got = outline(*listed);
    std::ranges::sort(got);
    std::vector<std::string> const expected { "Notes.MD", "archive.tar.gz", "blog/", "blog/post.md", "build/", "data.env", "empty/",
        "photo.JPEG", "src/" };
    EXPECT_EQ(got, expected);
}

TEST_F(ListVault, WritesNodesWithTheirKeys)
{
    auto const listed = list_vault(vault, false);
    ASSERT_TRUE(listed);
    json const tree = *listed;
    for (auto const& node : tree) {
        if (node["name"] == "blog") {
            EXPECT_EQ(node.size(), 6u) << node.dump();
            EXPECT_FALSE(node.contains("kind"));
            EXPECT_EQ(node["path"], (vault / "blog").string());
            ASSERT_EQ(node["children"].size(), 1u);
            auto const& post = node["children"][0];
            EXPECT_EQ(post["kind"], "markdown");
            EXPECT_FALSE(post.contains("children"));
            EXPECT_EQ(post["path"], (vault / "blog/post.md").string());
            EXPECT_GT(post["modifiedMs"].get<std::uint64_t>(), 1'600'000'000'000u);
            EXPECT_GT(post["createdMs"].get<std::uint64_t>(), 0u);
            // Members in ascending key order.
            std::vector<std::string> keys;
            for (auto const& [key, value] : post.items())
                keys.push_back(key);
            EXPECT_EQ(keys, (std::vector<std::string> { "createdMs", "isDir", "kind", "modifiedMs", "name", "path" }));
        }
        if (node["name"] == "empty") {
            EXPECT_EQ(node["children"], json::array());
        }
    }
}

TEST_F(ListVault, RefusesFilesUngrantedFoldersAndMissingPaths)
{
    auto const on_file = list_vault(vault / "data.env", true);
    ASSERT_FALSE(on_file);
    EXPECT_EQ(on_file.error(), "not a folder");

    write_text(temp / "elsewhere/a.md", "x");
    auto const ungranted = list_vault(temp / "elsewhere", true);
    ASSERT_FALSE(ungranted);
    EXPECT_EQ(ungranted.error(), "Velk can only open a folder you picked. Choose it with Open folder first.");
    EXPECT_TRUE(is_in_project(vault)) << "the open project stays";
    EXPECT_FALSE(is_in_project(temp / "elsewhere"));

    auto const missing = list_vault(vault / "nope", true);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST_F(ListVault, OpensAFolderInsideTheProjectWithoutChangingIt)
{
    ASSERT_TRUE(list_vault(vault / "blog", true));
    EXPECT_TRUE(is_in_project(vault / "Notes.MD"));
}

TEST(ListVaultScope, KeysAreExactSoCaseMatters)
{
    velk::test::AppDataHome home;
    velk::test::TempFolder temp;
    write_text(temp / "Site/a.md", "x");
    write_text(temp / "site/b.md", "x");
    install_folder_grants();
    velk::grant_picked_folder((temp / "Site").string());
    EXPECT_TRUE(list_vault(temp / "Site", true));
    auto const other = list_vault(temp / "site", true);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), "Velk can only open a folder you picked. Choose it with Open folder first.");
    clear_scope();
}
