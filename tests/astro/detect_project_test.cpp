/*
 * Checks the facts that are gathered about an Astro project: its root, its package manager, its
 * URL settings and its titles. The fixture writes project files, opens the project and runs the
 * detection with a probe that stands in for starting real package managers. The result has two
 * layers, an error for a refused location and an empty optional for a folder without an Astro
 * project. The last tests take the helpers for literal settings and the real probe on their own.
 */
#include "astro/detect_project.hpp"
#include "astro/package_manager_probe.hpp"
#include "astro_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

using Manager = std::pair<std::string, std::string>;

// Pairs the manager with the file that decided it, so one comparison covers both and a right
// answer for the wrong reason fails.
Manager manager_of(ProjectInfo const& info)
{
    return { info.package_manager, info.package_manager_source };
}

class DetectProject : public ::testing::Test {
protected:
    // Detects the project with a probe that answers for the given package managers and records the asks.
    ProjectInfo detect(std::vector<std::string> answering = {}, fs::path const& vault = {})
    {
        // Detection refuses a path outside the open project, so the project has to be open before
        // the call below.
        velk::test::OpenProject open(root.path());
        auto const probe = [&, answering](std::string_view manager) {
            probed.emplace_back(manager);
            return std::ranges::find(answering, manager) != answering.end();
        };
        auto const found = detect_project(vault.empty() ? root.path() : vault, probe);
        // The error text is only read when the check fails, which is the one case where an error
        // exists. The checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(found) << found.error();
        EXPECT_TRUE(found && *found);
        // The first dereference opens the result, the second the optional inside it. After a
        // failure an empty ProjectInfo lets the test go on without touching a missing value.
        return found && *found ? **found : ProjectInfo {};
    }
    ProjectInfo with_config(std::string_view config)
    {
        write_text(root / "astro.config.mjs", config);
        return detect();
    }

    velk::test::TempFolder root;
    // Grows over all detect calls of one test and is not cleared between them, so a test that
    // compares it has to count the earlier calls in.
    std::vector<std::string> probed;
};

}

TEST_F(DetectProject, FindsTheRootAboveTheVaultOrNothing)
{
    write_text(root / "astro.config.mjs", "export default {}");
    fs::create_directories(root / "src/content/blog");
    auto const info = detect({}, root / "src/content/blog");
    EXPECT_EQ(info.root, root.path().string());
    // With neither package.json nor a lockfile the manager falls back to pnpm, and the empty
    // source shows that no file decided it.
    EXPECT_EQ(nlohmann::json(info), nlohmann::json::parse(R"({"root": ")" + root.path().string() + R"(",
        "hasAstro": true, "packageManager": "pnpm", "packageManagerSource": "", "trailingSlash": "ignore",
        "base": "", "site": "", "buildFormat": "directory", "siteTitle": "", "titlePrefix": "",
        "titleSuffix": "", "titleTemplate": ""})"));

    velk::test::TempFolder plain;
    velk::test::OpenProject open(plain.path());
    auto const none = detect_project(plain.path(), {});
    ASSERT_TRUE(none);
    // No Astro project is a success with an empty optional, unlike the refused path in the next
    // check.
    EXPECT_EQ(*none, std::nullopt);
    // Only the plain folder is open now, which puts the first project outside.
    EXPECT_EQ(detect_project(root.path(), {}).error(), "That location is outside the open project.");
}

TEST_F(DetectProject, PackageManagerFromPackageJsonThenLockfiles)
{
    write_text(root / "astro.config.mjs", "");
    // The text starts with the three bytes of a UTF-8 byte order mark, which must not keep the
    // JSON from being read. The lockfile written next names npm, so the result also shows that
    // package.json goes first.
    write_text(root / "package.json", "\xEF\xBB\xBF{\"packageManager\": \"pnpm@9.1.0\"}");
    write_text(root / "package-lock.json", "{}");
    auto info = detect();
    EXPECT_EQ(manager_of(info), (Manager("pnpm", "package.json")));

    // The capitalised name is not accepted, so the decision passes on to the lockfile.
    write_text(root / "package.json", "{\"packageManager\": \"Yarn@4.0.0\"}");
    info = detect();
    EXPECT_EQ(manager_of(info), (Manager("npm", "package-lock.json")));
    EXPECT_TRUE(probed.empty()) << "one lockfile is taken without a probe";

    // With two lockfiles the probe has to decide. It asks pnpm first, gets no answer and settles
    // on npm.
    write_text(root / "pnpm-lock.yaml", "");
    info = detect({ "npm" });
    EXPECT_EQ(manager_of(info), (Manager("npm", "package-lock.json")));
    EXPECT_EQ(probed, (std::vector<std::string> { "pnpm", "npm" }));
    // When no manager answers, the first lockfile in the order of asking is taken.
    info = detect({});
    EXPECT_EQ(manager_of(info), (Manager("pnpm", "pnpm-lock.yaml")));
}

TEST_F(DetectProject, UrlFactsFromTheConfiguration)
{
    struct Case {
        std::string_view config;
        std::string_view trailing_slash, base, site, build_format;
    };
    // A setting that is present but cannot be settled is treated in two ways: trailingSlash
    // becomes "unknown", while an unresolved or unsupported build format stays "directory", the
    // same as an absent one. A base gets one leading slash and no trailing one, so 'x/y/' becomes
    // /x/y and '/' becomes empty. A site loses its trailing slashes and has to be http or https,
    // so the ftp address is dropped.
    Case const cases[] = {
        { "export default { trailingSlash: 'always' }", "always", "", "", "directory" },
        { "export default { trailingSlash: \"Always\" }", "unknown", "", "", "directory" },
        { "export default { trailingSlash: process.env.X ? 'always' : 'never' }", "unknown", "", "", "directory" },
        { "const slash = 'never'\nexport default { trailingSlash: slash }", "never", "", "", "directory" },
        { "export default { base: '/docs/' }", "ignore", "/docs", "", "directory" },
        { "export default { base: '/' }", "ignore", "", "", "directory" },
        { "const b = 'x/y/'\nexport default { base: b }", "ignore", "/x/y", "", "directory" },
        { "export default { site: 'https://a.example/' }", "ignore", "", "https://a.example", "directory" },
        { "export default { site: 'ftp://a.example' }", "ignore", "", "", "directory" },
        { "const SITE = 'http://b.example//'\nexport default { site: SITE }", "ignore", "", "http://b.example", "directory" },
        { "export default { build: { format: 'file' } }", "ignore", "", "", "file" },
        { "export default { build: { format: FORMAT } }", "ignore", "", "", "directory" },
        { "export default { build: { format: 'flat' } }", "ignore", "", "", "directory" },
        { "export default { 'build': { format: \"preserve\" } }", "ignore", "", "", "preserve" },
        // A commented-out setting is no setting.
        { "export default { /* trailingSlash: 'always', */ site: 'https://c.example' }", "ignore", "", "https://c.example", "directory" },
    };
    for (auto const& c : cases) {
        // Overwrites the same configuration file each time, so no row sees the setting of another.
        auto const info = with_config(c.config);
        EXPECT_EQ(info.trailing_slash, c.trailing_slash) << c.config;
        EXPECT_EQ(info.base, c.base) << c.config;
        EXPECT_EQ(info.site, c.site) << c.config;
        EXPECT_EQ(info.build_format, c.build_format) << c.config;
    }
}

TEST_F(DetectProject, SiteFromAnImportedModuleOrATheme)
{
    write_text(root / "src/consts.ts", "export const SITE = { url: 'https://consts.example/' }\n");
    auto info = with_config("import { SITE } from './src/consts'\nexport default defineConfig({ site: SITE.url })");
    EXPECT_EQ(info.site, "https://consts.example");

    write_text(root / "theme.mjs", "export default (o) => ({ hooks: { x: ({ updateConfig }) => updateConfig({ site: o.site, trailingSlash: o.ts ? 'always' : 'never' }) } })\n");
    // The integration reads o.ts, yet the value comes from the trailingSlash entry of this file.
    // The 1 is truthy, so `o.ts ? 'always' : 'never'` ends as "always".
    write_text(root / "theme.yaml", "site:\n  site: https://theme.example/\n  trailingSlash: 1\n");
    info = with_config("import theme from './theme.mjs'\nexport default { integrations: [theme({ file: 'theme.yaml' })] }");
    EXPECT_EQ(info.site, "https://theme.example");
    EXPECT_EQ(info.trailing_slash, "always");
}

TEST_F(DetectProject, TitlesFromTheSiteConfiguration)
{
    write_text(root / "astro.config.ts", "");
    // The empty title is passed over in favour of name, and the template contains a substitution,
    // so it is no literal and is reported as empty.
    write_text(root / "src/config.ts", "export const SITE = {\n  title: '',\n  name: 'Notes · 東京',\n"
                                       "  titleSuffix: ' | Notes',\n  titleTemplate: `%s — ${x}`,\n};\n");
    auto const info = detect();
    EXPECT_EQ(info.site_title, "Notes · 東京");
    EXPECT_EQ(info.title_suffix, " | Notes");
    EXPECT_EQ(info.title_prefix, "");
    EXPECT_EQ(info.title_template, "");
}

TEST(LiteralSetting, FoundPresentOrAbsent)
{
    EXPECT_EQ(literal_setting("{ a: 'x' }", "a"), LiteralSetting(std::string("x")));
    // The escaped quote does not end the string, and the backslash stays in the result, as escapes
    // are not decoded.
    EXPECT_EQ(literal_setting("{ 'a': \"x\\\"y\" }", "a"), LiteralSetting(std::string("x\\\"y")));
    // A key whose value is no complete plain string is reported as present, which a caller can
    // tell apart from a key that is absent. That covers a name, a template with a substitution and
    // a string that is never closed.
    EXPECT_TRUE(std::holds_alternative<LiteralPresent>(literal_setting("{ a: b }", "a")));
    EXPECT_TRUE(std::holds_alternative<LiteralPresent>(literal_setting("{ a: `${b}` }", "a")));
    EXPECT_TRUE(std::holds_alternative<LiteralPresent>(literal_setting("{ a: 'open", "a")));
    // The key has to stand alone: neither the end of ba nor the property in x.a counts as a.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(literal_setting("{ ba: 'x', x.a: 'y' }", "a")));
    // The search goes on after an entry without a literal, so a later literal still wins.
    EXPECT_EQ(literal_setting("{ a: b, a: 'later' }", "a"), LiteralSetting(std::string("later")));
    // The names are tried in the given order: siteTitle is absent and title is empty, so name
    // supplies the text.
    EXPECT_EQ(first_literal_setting("{ title: '', name: 'N' }", { "siteTitle", "title", "name" }), "N");
    // Outer spaces go first, then the slashes at both ends shrink to a single leading one.
    EXPECT_EQ(normalize_base_path(" //a/b// "), "/a/b");
    EXPECT_EQ(normalize_base_path("///"), "");
}

TEST(PackageManagerProbe, AnswersOnlyForAToolThatExitsCleanly)
{
    // Stand-ins found through the tool PATH: `true` exits 0 whatever it is given, `false` never does.
    EXPECT_TRUE(package_manager_answers("true"));
    EXPECT_FALSE(package_manager_answers("false"));
    // A program that cannot be found gives the same answer as one that fails.
    EXPECT_FALSE(package_manager_answers("velk-no-such-package-manager"));
}
