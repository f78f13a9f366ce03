/*
 * Checks the guard that keeps a walk which follows folder links from circling or leaving the
 * project. walk() asks it about each folder before descending and about each other entry before
 * listing it. Links are bounded by the open project, or by the walk's root when none is open, and
 * each guard here is made after the scope it is tested with.
 */
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"
#include "vault/walk_guard.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace velk::vault;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// Every file a guarded walk from `root` reads, relative to it, sorted.
std::vector<std::string> walk(fs::path const& root)
{
    WalkGuard guard(root);
    std::vector<std::string> files;
    // Without this option the iterator would not enter linked folders, and the guard's folder
    // check would go untested.
    auto options = fs::directory_options::follow_directory_symlink;
    for (auto it = fs::recursive_directory_iterator(root, options); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            // Depth is 0 for entries directly in the root. A refusal has to cancel the descent
            // before the iterator advances.
            if (!guard.enter_folder(it->path(), static_cast<std::size_t>(it.depth())))
                it.disable_recursion_pending();
        } else if (guard.admits_file(it->path())) {
            files.push_back(it->path().lexically_relative(root).string());
        }
    }
    std::ranges::sort(files);
    return files;
}

class Walk : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_text(vault / "a/b/deep.md", "");
        write_text(vault / "top.md", "");
        write_text(temp / "outside/secret.md", "");
        fs::create_directory_symlink(vault / "a", vault / "a/b/loop");
        fs::create_directory_symlink(vault, vault / "a/root-loop");
        fs::create_directory_symlink(temp / "outside", vault / "escape");
        // Leads to a folder that is not above it, so deep.md is listed twice, once under each
        // path.
        fs::create_directory_symlink(vault / "a/b", vault / "shortcut");
        fs::create_symlink(temp / "outside/secret.md", vault / "secret-link.md");
        fs::create_symlink(vault / "top.md", vault / "top-link.md");
        fs::create_symlink(vault / "gone.md", vault / "broken.md");
    }
    void TearDown() override { clear_scope(); }

    TempFolder temp;
    fs::path vault = temp / "vault";
};

}

TEST_F(Walk, SkipsLinksOntoAncestorsAndOutOfTheProject)
{
    std::vector<std::string> const expected { "a/b/deep.md", "shortcut/deep.md", "top-link.md", "top.md" };
    EXPECT_EQ(walk(vault), expected);
    // Root and project are the same folder here, so the list must not change.
    set_scope({ .vault_root = vault, .astro_root = std::nullopt });
    EXPECT_EQ(walk(vault), expected);
}

TEST_F(Walk, TheOpenProjectRatherThanTheRootBoundsLinks)
{
    // Walking a sub-folder of the project may follow a link to elsewhere in the project.
    fs::create_directory_symlink(vault / "a/b", temp / "outside/into-vault");
    set_scope({ .vault_root = temp.path(), .astro_root = std::nullopt });
    WalkGuard guard(vault);
    EXPECT_TRUE(guard.enter_folder(vault / "escape", 0));
    EXPECT_TRUE(guard.admits_file(vault / "secret-link.md"));
    // Refused even in the wider project, as the link has no target to resolve.
    EXPECT_FALSE(guard.admits_file(vault / "broken.md"));
    set_scope({ .vault_root = vault, .astro_root = std::nullopt });
    // The same two links are refused once the project ends at the vault.
    WalkGuard narrow(vault);
    EXPECT_FALSE(narrow.enter_folder(vault / "escape", 0));
    EXPECT_FALSE(narrow.admits_file(vault / "secret-link.md"));
}
