/*
 * Checks how paths become locations and are held inside the open project: joining relative text
 * onto a base, resolving a path whose tail may be missing, finding the Astro root, and admitting
 * or refusing the result. The open scope is state shared by set_scope, open_project_root,
 * current_scope and the resolvers, so a test sets it before resolving and the fixture clears it
 * afterwards. The tables pass each result through outcome(), which turns a path or an error into
 * one comparable string.
 */
#include "support/temp_folder.hpp"
#include "vault/grants.hpp"
#include "vault/scope.hpp"

#include <gtest/gtest.h>

using namespace velk::vault;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// The prefix keeps a failure from being mistaken for a path, so one expected column can hold
// either.
std::string outcome(std::expected<fs::path, std::string> const& result)
{
    return result ? result->string() : "error: " + result.error();
}

// An Astro site whose vault is its src/content folder, with a file outside the site and a link in the
// vault that leads there.
class SiteScope : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The writes come before the links because create_symlink makes no parent folders: the
        // vault folder exists only once post.md is in it.
        write_text(site / "astro.config.mjs", "export default {}\n");
        write_text(vault / "post.md", "# Post\n");
        write_text(site / "src/pages/index.astro", "---\n---\n");
        write_text(temp / "outside/secret.md", "secret\n");
        fs::create_symlink(temp / "outside/secret.md", vault / "escape.md");
        fs::create_symlink(temp / "outside", vault / "escape-folder");
        // This link leaves the vault but stays in the site, while the two above leave both, so the
        // tests can tell the two bounds apart.
        fs::create_symlink(site / "src/pages/index.astro", vault / "page-link.astro");
    }
    void TearDown() override { clear_scope(); }

    // Each member is built from the one before it, so the declaration order matters.
    TempFolder temp;
    fs::path site = temp / "site";
    fs::path vault = site / "src/content";
};

}

// Empty pieces vanish, so //a//b/ gives /base/a/b and does not turn absolute. A single . or ..
// piece or a colon refuses the whole input, even for images/../x, which would have stayed below
// the base.
TEST(JoinRelative, AcceptsOnlyPlainNamesBetweenEitherSeparator)
{
    struct Row {
        std::string rel;
        std::string expected;
    } const rows[] {
        { "a/b", "/base/a/b" },
        { R"(a\b)", "/base/a/b" },
        { "", "/base" },
        { "//a//b/", "/base/a/b" },
        { "note.md", "/base/note.md" },
        { "images/../x", "error: invalid folder path" },
        { "./x", "error: invalid folder path" },
        { "..", "error: invalid folder path" },
        { "c:/x", "error: invalid folder path" },
        { "a/b:c", "error: invalid folder path" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.rel);
        EXPECT_EQ(outcome(join_relative("/base", row.rel)), row.expected);
    }
}

// A backslash is an ordinary character in a name here, although join_relative splits on it.
TEST(IsPlainName, RefusesEverythingButOneNormalComponent)
{
    for (std::string name : { "note.md", "a b", ".hidden", "x..y", "back\\slash" })
        EXPECT_TRUE(is_plain_name(name)) << name;
    // The length of 3 keeps the bytes from the NUL on; without it the string would end at "a", a
    // valid name. The vector type is spelled out because a list mixing literals and a std::string
    // has no single type to deduce.
    for (std::string name : std::vector<std::string> { "", ".", "..", "a/b", "/", "a:b", std::string("a\0b", 3) })
        EXPECT_FALSE(is_plain_name(name)) << name;
}

// In vault-link/new.md the link resolves to the vault and new.md is appended, giving vault/new.md.
// The escape rows succeed with a location outside the vault, so this function sets no bound and
// its result still has to be checked against the scope. A .. after a missing name is refused, as
// there is no folder on disk to climb from.
TEST_F(SiteScope, CanonicalizeLenientResolvesTheExistingPartAndAppendsMissingNames)
{
    fs::create_symlink(vault, temp / "vault-link");
    struct Row {
        fs::path input;
        std::string expected;
    } const rows[] {
        { vault / "new/deeper/note.md", (vault / "new/deeper/note.md").string() },
        { vault / "post.md", (vault / "post.md").string() },
        { vault / "./post.md", (vault / "post.md").string() },
        { temp / "vault-link/new.md", (vault / "new.md").string() },
        { vault / "new/", (vault / "new").string() },
        { vault / "escape.md", (temp / "outside/secret.md").string() },
        { vault / "escape-folder/new.md", (temp / "outside/new.md").string() },
        { "relative-missing/x.md", "error: invalid path" },
        { vault / "new/../x.md", "error: invalid path" },
        { vault / "new/a:b.md", "error: invalid path" },
        { "", "error: invalid path" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(outcome(canonicalize_lenient(row.input)), row.expected);
    }
}

// Containment is judged on the resolved location, not the spelling: ../../ climbs from src/content
// to the site, which passes only while the Astro root is set. Unlike canonicalize_lenient, a
// missing file is an error here, in the system's words.
TEST_F(SiteScope, ResolveInProjectAdmitsTheVaultAndTheAstroRootOnly)
{
    auto const outside = "error: That location is outside the open project.";
    struct Row {
        std::string name;
        fs::path input;
        std::string with_astro;
        std::string vault_only;
    } const rows[] {
        { "file in vault", vault / "post.md", (vault / "post.md").string(), (vault / "post.md").string() },
        { "vault itself", vault / "", vault.string(), vault.string() },
        { "file in site", site / "src/pages/index.astro", (site / "src/pages/index.astro").string(), outside },
        { "dot-dot out of the vault", vault / "../../astro.config.mjs", (site / "astro.config.mjs").string(), outside },
        { "outside the site", temp / "outside/secret.md", outside, outside },
        { "link out of the vault", vault / "escape.md", outside, outside },
        { "missing file", vault / "new.md", "error: No such file or directory (os error 2)",
            "error: No such file or directory (os error 2)" },
    };
    // SetUp opens no project, and without one even an existing vault file is refused.
    clear_scope();
    EXPECT_EQ(outcome(resolve_in_project(vault / "post.md")), "error: Open a project first.");
    set_scope({ .vault_root = vault, .astro_root = site });
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome(resolve_in_project(row.input)), row.with_astro);
    }
    // Replaces the first scope, so the two rows that need the site now fail while the rows inside
    // the vault keep their answers.
    set_scope({ .vault_root = vault, .astro_root = std::nullopt });
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name + " without Astro root");
        EXPECT_EQ(outcome(resolve_in_project(row.input)), row.vault_only);
    }
}

TEST_F(SiteScope, FindAstroRootLooksAtTheFolderAndItsFiveNearestAncestors)
{
    EXPECT_EQ(find_astro_root(vault), site);
    EXPECT_EQ(find_astro_root(site), site);
    // From e the climb is d, c, b, a, site: five steps, the last one looked at. From f the site is
    // the sixth and is not reached.
    auto five_down = site / "a/b/c/d/e";
    fs::create_directories(five_down / "f");
    EXPECT_EQ(find_astro_root(five_down), site);
    EXPECT_EQ(find_astro_root(five_down / "f"), std::nullopt);
    // Any of the six names counts, a folder as well as a file.
    fs::create_directories(temp / "other/astro.config.cts");
    EXPECT_EQ(find_astro_root(temp / "other"), temp / "other");
    // The search climbs above temp as well, so this relies on no Astro config lying in those
    // parent folders.
    EXPECT_EQ(find_astro_root(temp / "outside"), std::nullopt);
}

TEST_F(SiteScope, OpenProjectRootNeedsAGrantAndFindsTheAstroRoot)
{
    // Has to exist before grant_folder, so that the test uses a temporary app data folder.
    velk::test::AppDataHome home;
    grant_folder(site);
    ASSERT_TRUE(open_project_root(vault));
    auto scope = current_scope();
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->vault_root, vault);
    EXPECT_EQ(scope->astro_root, site);

    // temp is the parent of the granted site: a grant reaches down to the vault but not up.
    auto refused = open_project_root(temp.path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Velk can only open a folder you picked. Choose it with Open folder first.");
    // A refused open leaves the open project as it was.
    EXPECT_EQ(current_scope()->vault_root, vault);
}

// The optional last argument widens the bound from the vault to that root. The Astro root in the
// scope does not do so by itself: page-link.astro is refused until site is passed in.
TEST_F(SiteScope, ResolveVaultTargetRefusesALinkOutOfTheVaultUnlessTheProjectRootHoldsIt)
{
    set_scope({ .vault_root = vault, .astro_root = site });
    EXPECT_EQ(outcome(resolve_vault_target(vault, vault / "post.md")), (vault / "post.md").string());
    EXPECT_EQ(outcome(resolve_vault_target(vault, vault / "page-link.astro")), "error: path escapes vault");
    EXPECT_EQ(outcome(resolve_vault_target(vault, vault / "page-link.astro", site)),
        (site / "src/pages/index.astro").string());
    EXPECT_EQ(outcome(resolve_vault_target(vault, vault / "escape.md", site)), "error: path escapes vault");
    EXPECT_EQ(outcome(resolve_vault_target(vault, vault / "gone.md")), "error: No such file or directory (os error 2)");
    // The target does lie in the root given here, but that root is itself outside the open
    // project.
    EXPECT_EQ(outcome(resolve_vault_target(temp / "outside", temp / "outside/secret.md")),
        "error: That location is outside the open project.");
}
