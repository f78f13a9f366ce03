/*
 * Checks where the project writer may put a file once a scope is set, and what it does with links
 * and failures. Each test sets or clears the scope, writes through write_project_file and then
 * looks at both the result and the disk. The scope outlives a single test, so the fixture clears
 * it on the way out.
 */
#include "support/temp_folder.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

#include <gtest/gtest.h>

using namespace velk::vault;
using velk::files::WriteOutcome;
using velk::test::read_text;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class ProjectWrite : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(vault); }
    void TearDown() override { clear_scope(); }

    // Names of temp files left in `folder`.
    static std::vector<std::string> leftovers(fs::path const& folder)
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::recursive_directory_iterator(folder)) {
            auto name = entry.path().filename().string();
            if (name.starts_with(".") && name.ends_with(".tmp"))
                names.push_back(name);
        }
        return names;
    }

    TempFolder temp;
    // Built from temp, so it has to stay declared after it.
    fs::path vault = temp / "vault";
};

}

TEST_F(ProjectWrite, ALinkOutOfTheOpenProjectIsRefused)
{
    write_text(temp / "outside/secret.md", "secret");
    fs::create_symlink(temp / "outside/secret.md", vault / "escape.md");
    fs::create_symlink(temp / "outside", vault / "escape-folder");
    set_scope({ .vault_root = vault, .astro_root = std::nullopt });

    // Three ways out of the vault: the target itself is a link, a parent folder is a link, and the
    // path climbs out with "..". The second names a file that does not exist yet, so the check
    // cannot rely on resolving the whole target.
    for (auto const& target : { vault / "escape.md", vault / "escape-folder/new.md", vault / "../outside/secret.md" }) {
        SCOPED_TRACE(target);
        auto result = write_project_file(target, "overwritten");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), WriteError::OutsideProject);
        EXPECT_EQ(describe_write_error(result.error(), target), "That location is outside the open project.");
    }
    EXPECT_EQ(read_text(temp / "outside/secret.md"), "secret");
    EXPECT_FALSE(fs::exists(temp / "outside/new.md"));
    // The search covers the whole temp folder and not just the vault, so a temp file dropped
    // beside the outside target would be found too.
    EXPECT_TRUE(leftovers(temp.path()).empty());

    // State files live outside every project and go through the plain writer.
    EXPECT_EQ(velk::files::write_file_atomically(temp / "outside/state.json", "{}"), WriteOutcome::Written);
}

TEST_F(ProjectWrite, ALinkInsideTheProjectIsReplacedByAFile)
{
    write_text(vault / "real.md", "real");
    fs::create_symlink(vault / "real.md", vault / "alias.md");
    set_scope({ .vault_root = vault, .astro_root = std::nullopt });
    // Writing through the link would have changed real.md. The link's own name is replaced
    // instead, so real.md keeps its text.
    EXPECT_EQ(write_project_file(vault / "alias.md", "alias"), WriteOutcome::Written);
    EXPECT_FALSE(fs::is_symlink(vault / "alias.md"));
    EXPECT_EQ(read_text(vault / "alias.md"), "alias");
    EXPECT_EQ(read_text(vault / "real.md"), "real");
}

TEST_F(ProjectWrite, WithNoProjectOpenTheProjectCheckAdmitsAnyTarget)
{
    clear_scope();
    EXPECT_EQ(write_project_file(temp / "anywhere/file.md", "x"), WriteOutcome::Written);
}

TEST_F(ProjectWrite, ANameTooLongFailsWithTheWriteErrorNotAsOutside)
{
    set_scope({ .vault_root = vault, .astro_root = std::nullopt });
    // The name is 303 bytes long, above the 255 that Linux file systems commonly allow.
    auto const target = vault / (std::string(300, 'n') + ".md");
    auto result = write_project_file(target, "text");
    ASSERT_FALSE(result);
    // The same error type carries both system errors and OutsideProject, so a failed write inside
    // the project must not be reported as a location outside it.
    EXPECT_EQ(result.error(), std::errc::filename_too_long);
    EXPECT_EQ(describe_write_error(result.error(), target), "Velk could not write " + std::string(300, 'n') + ".md.");
}
