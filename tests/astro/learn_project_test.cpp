/*
 * Checks the report that is learned from an Astro project on disk: collections with their note
 * counts, routes, theme family, language settings, the sidebar module and the configuration texts.
 * The fixture keeps a temporary project open, tests write files into it, and each call of learn
 * reads the tree afresh. Several tests reuse one root for a table of cases, so they overwrite or
 * remove what the case before left behind. Further tests hold the limits: links, oversized files,
 * and paths outside the open project.
 */
#include "astro/learn_project.hpp"
#include "astro/site_traits.hpp"
#include "astro_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class LearnProject : public ::testing::Test {
protected:
    void SetUp() override { write_text(root / "astro.config.mjs", "export default {}"); }

    // Uses the root for both paths and reports a failure through EXPECT. The empty report that
    // then comes back keeps the calling test running.
    LearnProjectReport learn()
    {
        auto report = learn_project(root.path(), root.path());
        EXPECT_TRUE(report) << report.error();
        return report.value_or(LearnProjectReport {});
    }

    std::vector<std::string> collection_names()
    {
        std::vector<std::string> names;
        for (auto const& collection : learn().collections)
            names.push_back(collection.name);
        return names;
    }

    // Has to stay the first member: content and open are built from its path, and members are
    // destroyed in reverse order, so the folder outlives both.
    velk::test::TempFolder root;
    fs::path content = root / "src/content";
    velk::test::OpenProject open { root.path() };
};

// Every counted note adds one to folder_notes or file_notes and one to mdx or md, so both pairs
// have the same sum. The four numbers are easy to swap, as they share one type.
LearnedCollection counts(std::string name, std::uint32_t folder_notes, std::uint32_t file_notes, std::uint32_t mdx,
    std::uint32_t md)
{
    return { std::move(name), folder_notes, file_notes, mdx, md };
}

// A file of `size` bytes that takes no room on disk.
void write_sparse(fs::path const& path, std::string const& head, off_t size)
{
    write_text(path, head);
    // Lengthening a file this way fills the new part with zero bytes. ASSERT works here because
    // the function returns nothing, but it ends only this helper and not the calling test.
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// A page that renders each entry of `collection`.
std::string entry_page(std::string const& collection)
{
    // The page sets a parameter named slug, so it belongs in a file named [slug].astro or
    // [...slug].astro.
    return "---\nimport { getCollection, render } from 'astro:content';\nexport async function getStaticPaths() {\n"
           "  const entries = await getCollection('" + collection + "');\n"
           "  return entries.map((entry) => ({ params: { slug: entry.id }, props: { entry } }));\n}\n"
           "const { Content } = await render(Astro.props.entry);\n---\n<Content />\n";
}

// Gives the highest memory use of the process so far. The mark never falls, so the difference of
// two readings shows only growth beyond the earlier peak.
long peak_kilobytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}

TEST_F(LearnProject, CollectionsAreTheContentFoldersInLowerCaseOrder)
{
    // Of these folders only Docs, blog and empty become collections. Names that begin with a dot,
    // node_modules, and bases and home with or without the underscore are left out.
    for (auto const* folder : { "Docs", "blog", "empty", ".obsidian", "_bases", "bases", "home", "_home", "node_modules" })
        fs::create_directories(content / folder);
    // An index file in a folder of its own counts as a folder note, whatever the case of its
    // extension. The extra.mdx beside it counts as a file note.
    write_text(content / "blog/post/index.MD", "");
    write_text(content / "blog/post/extra.mdx", "");
    write_text(content / "blog/first.md", "");
    write_text(content / "blog/._notes.md", "");
    write_text(content / "blog/old.markdown", "");
    write_text(content / "blog/cover.png", "");
    write_text(content / "blog/.md", "");
    write_text(content / "blog/.drafts/hidden.md", "");
    write_text(content / "blog/node_modules/dep.md", "");
    write_text(content / "blog/dist/built.md", "");
    write_text(content / "Docs/guide/index.mdx", "");
    write_text(content / "loose.md", "");
    fs::create_directories(content / "folder.md");

    auto const report = learn();
    // For blog the folder note is post/index.MD, and the three file notes are post/extra.mdx,
    // first.md and old.markdown, one of them MDX. The dot files, the image and the notes in
    // .drafts, node_modules and dist add nothing. The loose note belongs to no collection, and the
    // folder named folder.md is an ordinary empty one.
    EXPECT_EQ(report.collections, (std::vector<LearnedCollection> { counts("blog", 1, 3, 1, 3),
                                      counts("Docs", 1, 0, 1, 0), counts("empty", 0, 0, 0, 0),
                                      counts("folder.md", 0, 0, 0, 0) }));
    EXPECT_TRUE(report.has_mdx);
}

TEST_F(LearnProject, HasMdxLooksEverywhereButDotAndBuildFolders)
{
    // The home folder is no collection, but an MDX file in it still counts, so has_mdx cannot be
    // derived from the collection counts.
    struct Row {
        char const* file;
        bool has_mdx;
    } const rows[] = {
        { "home/intro.MDX", true },
        { "blog/deep/er/a.mdx", true },
        { "node_modules/pkg/readme.mdx", false },
        { ".obsidian/x.mdx", false },
        { "blog/.drafts/x.mdx", false },
        { "blog/a.mdxx", false },
        { "blog/a.md", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.file);
        // Without this an MDX file from an earlier row would stay on disk and make the later rows
        // true.
        fs::remove_all(content);
        write_text(content / row.file, "");
        EXPECT_EQ(learn().has_mdx, row.has_mdx);
    }
}

TEST_F(LearnProject, SitesWithoutContentFolderTakeTheirPostsFromPages)
{
    write_text(root / "src/pages/blog/first.md", "");
    write_text(root / "src/pages/blog/deep/index.mdx", "");
    fs::create_directories(root / "src/pages/posts/drafts");
    write_text(root / "src/pages/posts/drafts/notes.txt", "");
    auto report = learn();
    // The posts folder exists but holds only a text file, so it is not listed. In blog, first.md
    // is the file note and deep/index.mdx the folder note.
    EXPECT_EQ(report.collections, (std::vector<LearnedCollection> { counts("blog", 1, 1, 1, 1) }));
    EXPECT_TRUE(report.has_mdx);

    write_text(root / "src/pages/posts/a.md", "");
    // Here posts comes ahead of blog, so this list does not follow the alphabetical order used for
    // content folders.
    EXPECT_EQ(collection_names(), (std::vector<std::string> { "posts", "blog" }));
    // A content folder, even an empty one, decides alone.
    fs::create_directories(content);
    report = learn();
    EXPECT_TRUE(report.collections.empty());
    EXPECT_FALSE(report.has_mdx);
}

TEST_F(LearnProject, LinkLoopsAndLinksOutOfTheProjectEndAtOnce)
{
    velk::test::TempFolder outside;
    write_text(outside / "foreign.mdx", "");
    write_text(content / "blog/a/one.md", "");
    // Two links lead back to folders that contain them, which would make a walk that follows links
    // go round without end. The other two lead to a folder outside that holds an MDX file, so
    // following them would show in has_mdx.
    fs::create_directory_symlink(content / "blog", content / "blog/a/loop");
    fs::create_directory_symlink(content, content / "blog/up");
    fs::create_directory_symlink(outside.path(), content / "blog/away");
    fs::create_directory_symlink(outside.path(), content / "linked");

    auto const report = learn();
    // Only the one real note is counted, and the linked folder is not listed as a collection.
    EXPECT_EQ(report.collections, (std::vector<LearnedCollection> { counts("blog", 0, 1, 0, 1) }));
    EXPECT_FALSE(report.has_mdx);
    // Called directly, the count leaves the name empty, and a start folder that is itself a link
    // out of the project gives zeros.
    EXPECT_EQ(count_collection_notes(content / "blog"), counts("", 0, 1, 0, 1));
    EXPECT_EQ(count_collection_notes(content / "linked"), counts("", 0, 0, 0, 0));
    EXPECT_FALSE(has_mdx_file(content / "linked"));
}

TEST_F(LearnProject, ConfigurationTextsSmallerThanTheLimitAreHandedOnWhole)
{
    auto report = learn();
    EXPECT_EQ(report.astro_config_path, (root / "astro.config.mjs").string());
    EXPECT_EQ(report.astro_config_source, "export default {}");
    EXPECT_EQ(report.content_config, std::nullopt);
    EXPECT_EQ(report.content_config_source, std::nullopt);

    // The limit itself is already too much: a text of config_source_limit - 1 bytes is handed on,
    // one byte more is not. The byte FF cannot occur in UTF-8, so the third text is held back
    // whatever its size.
    struct Row {
        char const* name;
        std::string text;
        bool handed_on;
    } const rows[] = {
        { "one byte under the limit", std::string(config_source_limit - 1, ' '), true },
        { "exactly the limit", std::string(config_source_limit, ' '), false },
        { "not UTF-8", "const a = '\xFF';", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(root / "src/content.config.ts", row.text);
        report = learn();
        // The path is reported in each case, so a file whose text is held back can still be told
        // from a file that does not exist.
        EXPECT_EQ(report.content_config, (root / "src/content.config.ts").string());
        EXPECT_EQ(report.content_config_source, row.handed_on ? std::optional(row.text) : std::nullopt);
    }
    // The first candidate that exists wins, also when it cannot be handed on.
    write_text(root / "astro.config.ts", "export default {}");
    write_text(root / "astro.config.mjs", std::string(config_source_limit, ' '));
    report = learn();
    EXPECT_EQ(report.astro_config_path, (root / "astro.config.mjs").string());
    EXPECT_EQ(report.astro_config_source, std::nullopt);
}

TEST_F(LearnProject, ThemeFamily)
{
    // A null pointer means that the file is absent in that row, which is not the same as an empty
    // text. Several rows fix an order of precedence: Starlight wins over a marker in
    // src/config.ts, and FONTS_SOURCE wins over SITE_LANGUAGE when both markers are there. A
    // marker counts only in its bracketed form with exact case.
    struct Row {
        char const* name;
        char const* astro_config;
        char const* package_json;
        char const* site_config;
        char const* family;
    } const rows[] = {
        { "Starlight integration call", "integrations: [starlight({ title: 'x' })]", nullptr, nullptr, "starlight" },
        { "Starlight import", "import s from '@astrojs/starlight';", nullptr, "[CONFIG:FONTS_SOURCE]", "starlight" },
        { "Starlight only in package.json", "export default {}", R"({"dependencies":{"@astrojs/starlight":"0.37.7"}})",
            nullptr, "starlight" },
        { "no site configuration", "", "{}", nullptr, "unknown" },
        { "brevin markers win over tessaline names", "", nullptr,
            "// [CONFIG:FONTS_SOURCE]\nconst a = 1; // [CONFIG:SITE_LANGUAGE]", "brevin" },
        { "brevin by its block marker", "", nullptr, "// [CONFIG:CONFIG_BLOCK]", "brevin" },
        { "tessaline", "", nullptr, "lang: 'en', // [CONFIG:SITE_LANGUAGE]", "tessaline" },
        { "marker names without markers", "", nullptr, "const SITE_LANGUAGE = 'en';", "unknown" },
        { "own siteConfig", "", nullptr, "export const siteConfig = {};", "custom" },
        { "case matters", "", nullptr, "export const SiteConfig = {}; // [config:FONT_SOURCE]", "unknown" },
        { "site configuration not UTF-8", "", nullptr, "export const siteConfig = '\xFF';", "unknown" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(root / "astro.config.mjs", row.astro_config);
        // Clears what the row before may have written. Removing a file that does not exist is no
        // error, so the first row passes through here too.
        fs::remove(root / "package.json");
        if (row.package_json)
            write_text(root / "package.json", row.package_json);
        fs::remove(root / "src/config.ts");
        if (row.site_config)
            write_text(root / "src/config.ts", row.site_config);
        EXPECT_EQ(detect_theme_family(root.path()), row.family);
    }
}

TEST_F(LearnProject, StarlightSitesServeTheirDocsAtTheRoot)
{
    write_text(root / "package.json", R"({"dependencies":{"@astrojs/starlight":"0.37.7"}})");
    write_text(content / "docs/index.md", "");
    auto report = learn();
    EXPECT_EQ(report.theme_family, "starlight");
    // The project has no page files, so this route follows from the theme alone. The fields not
    // named here keep their defaults, and the comparison covers them too.
    EXPECT_EQ(report.routes, (std::vector<LearnedRoute> { LearnedRoute { .collection = "docs", .url_prefix = "/" } }));

    // A site's own page for its docs at the root is kept as route learning found it.
    write_text(root / "src/pages/[...slug].astro", entry_page("docs"));
    report = learn();
    // The list must hold a single route, not the learned one plus a second one added for the
    // theme. ASSERT stops the test before front() would be called on an empty list.
    ASSERT_EQ(report.routes.size(), 1u);
    EXPECT_EQ(report.routes.front().collection, "docs");
    EXPECT_EQ(report.entry_route_prefixes, std::vector<std::string> { "/" });
    EXPECT_EQ(report.astro_page_count, 1u);
}

TEST_F(LearnProject, RoutesComeFromThePageFiles)
{
    write_text(content / "blog/a.md", "");
    // This page renders no collection, so it raises the page count to 2 without adding a route.
    write_text(root / "src/pages/index.astro", "---\n---\n<h1 />");
    write_text(root / "src/pages/blog/[slug].astro", entry_page("blog"));
    auto const report = learn();
    ASSERT_EQ(report.routes.size(), 1u);
    EXPECT_EQ(report.routes.front().collection, "blog");
    // The prefix is the page's folder below src/pages with a slash at both ends. The [slug] part
    // is left out.
    EXPECT_EQ(report.routes.front().url_prefix, "/blog/");
    EXPECT_EQ(report.entry_route_prefixes, std::vector<std::string> { "/blog/" });
    EXPECT_EQ(report.astro_page_count, 2u);
    EXPECT_EQ(report.theme_family, "unknown");
}

TEST_F(LearnProject, I18nSettings)
{
    // Both expected values are optional, so a setting that is missing or unusable is told apart
    // from an explicit false. A locale has to be a string and the prefix flag a boolean: 3 and
    // 'yes' are dropped, not converted. In the row with several occurrences, the constant named
    // i18n and the object without a defaultLocale are passed over until 'nl' is found.
    struct Row {
        char const* name;
        char const* config;
        std::optional<std::string> locale;
        std::optional<bool> prefix;
    } const rows[] = {
        { "literal values", "export default defineConfig({\n  i18n: {\n    defaultLocale: 'en',\n    locales: ['en', 'fr'],\n"
                            "    routing: { prefixDefaultLocale: true },\n  },\n});",
            "en", true },
        { "a value of the wrong type", "export default { i18n: { defaultLocale: 3, routing: { prefixDefaultLocale: 'yes' } } }",
            std::nullopt, std::nullopt },
        { "a block inside a comment", "// i18n: { defaultLocale: 'de' }\n/* i18n: { defaultLocale: 'de' } */\nexport default {}",
            std::nullopt, std::nullopt },
        { "constants followed", "const LOCALE = 'fr';\nconst PREFIX = false;\nexport default { i18n: { defaultLocale: LOCALE, "
                                "routing: { prefixDefaultLocale: PREFIX } } }",
            "fr", false },
        { "the first occurrence with a value", "const i18n = 'x';\nconst a = { i18n: { locales: [] } };\n"
                                               "export default { i18n: { defaultLocale: 'nl' } }",
            "nl", std::nullopt },
        { "a quoted key or no object", "export default { 'i18n': { defaultLocale: 'en' }, other: { i18n: LOCALES } }",
            std::nullopt, std::nullopt },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(root / "astro.config.mjs", row.config);
        auto const report = learn();
        EXPECT_EQ(report.default_locale, row.locale);
        EXPECT_EQ(report.prefix_default_locale, row.prefix);
    }
    // An imported value is followed as far as the evaluator goes.
    write_text(root / "src/i18n.mjs", "export const DEFAULT = 'sv';");
    write_text(root / "astro.config.mjs", "import { DEFAULT } from './src/i18n.mjs';\nexport default { i18n: { defaultLocale: DEFAULT } }");
    EXPECT_EQ(learn().default_locale, "sv");
}

TEST_F(LearnProject, TheSidebarIsFollowedIntoTheModuleItIsImportedFrom)
{
    auto const sidebar_ts = "export const sidebar = ['a'];\n";
    write_text(root / "astro.sidebar.ts", sidebar_ts);
    write_text(root / "src/nav/index.ts", "export default ['b'];\n");
    write_text(root / "tsconfig.json", R"({ "compilerOptions": { "paths": { "@nav/*": ["./src/nav/*"] } } })");
    // Puts the given text inside the starlight call, the place where a sidebar entry counts. The
    // last row bypasses this helper, and its sidebar at the top level of the configuration is not
    // followed.
    auto const theme = [](std::string const& imports, std::string const& sidebar) {
        return imports + "\nexport default defineConfig({ integrations: [starlight({ title: 'D', " + sidebar + " })] });\n";
    };
    struct Row {
        char const* name;
        std::string config;
        // The exported name can differ from the name used in the configuration: a default import
        // bound to nav is reported as "default". An empty value means that no module is to be
        // reported, for instance because the sidebar is written in place or a package provides it.
        std::optional<std::pair<std::string, std::string>> module; // exported name, file below the root
    } const rows[] = {
        { "a shorthand property", theme("import { sidebar } from './astro.sidebar';", "sidebar"), { { "sidebar", "astro.sidebar.ts" } } },
        { "renamed, through an alias", theme("import nav from '@nav/index';", "sidebar: nav"), { { "default", "src/nav/index.ts" } } },
        { "written in place", theme("import { sidebar } from './astro.sidebar';", "sidebar: ['x']"), std::nullopt },
        { "declared in the configuration", theme("const sidebar = ['x'];", "sidebar"), std::nullopt },
        { "from a package", theme("import { sidebar } from 'docs-sidebar';", "sidebar"), std::nullopt },
        { "a whole namespace", theme("import * as sidebar from './astro.sidebar';", "sidebar"), std::nullopt },
        { "a module that is not there", theme("import { sidebar } from './missing';", "sidebar"), std::nullopt },
        { "only the theme's own sidebar", "import { sidebar } from './astro.sidebar';\nexport default { sidebar };", std::nullopt },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        write_text(root / "astro.config.mjs", row.config);
        auto const found = learn().sidebar_module;
        // ASSERT is needed, because the lines below dereference both optionals.
        ASSERT_EQ(found.has_value(), row.module.has_value());
        // Both sides are empty at this point, so the row has passed and nothing is left to
        // compare.
        if (!found)
            continue;
        EXPECT_EQ(found->name, row.module->first);
        EXPECT_EQ(found->path, (root / row.module->second).string());
        EXPECT_EQ(found->source, velk::test::read_text(root / row.module->second));
    }
    // A module that leaves the project is never read.
    velk::test::TempFolder outside;
    // The file exists and has the export that the import asks for, so an empty result can only
    // come from its place outside the project.
    write_text(outside / "nav.ts", sidebar_ts);
    // The extension is left off, as in the other imports, and the path is relative to the root
    // because the configuration that imports it lies there.
    auto const climbing = fs::relative(outside / "nav", root.path()).generic_string();
    // Makes sure that the path really climbs out of the root, as the check below would otherwise
    // prove nothing.
    ASSERT_TRUE(climbing.starts_with("../"));
    write_text(root / "astro.config.mjs", theme("import { sidebar } from './" + climbing + "';", "sidebar"));
    EXPECT_EQ(learn().sidebar_module, std::nullopt);
}

TEST_F(LearnProject, HugeSparseConfigurationsAreNeverReadWhole)
{
    // This is 3 GiB, or 3221225472 bytes. The value has to be of type off_t before the shift,
    // since the result does not fit a 32-bit int.
    constexpr off_t size = off_t { 3 } << 30;
    write_sparse(root / "src/config.ts", "export const siteConfig = {};", size);
    write_sparse(root / "astro.config.mjs", "export default { i18n: { defaultLocale: 'en' } }", size);
    write_sparse(root / "src/content.config.ts", "export const collections = {};", size);
    write_sparse(root / "package.json", "{}", size);
    // Read after the files are written, so the setup does not count towards the growth.
    auto const before = peak_kilobytes();
    auto const report = learn();
    // The allowance is 64 * 1024 kilobytes, which is 64 MiB. Reading even one of the files whole
    // would go far past it.
    EXPECT_LT(peak_kilobytes() - before, 64 * 1024) << "kilobytes of peak memory grown";
    // The head of src/config.ts does contain siteConfig, which would give "custom" in a small
    // file. Beyond the limit the text is not used, and the same goes for the defaultLocale in the
    // configuration.
    EXPECT_EQ(report.theme_family, "unknown");
    EXPECT_EQ(report.astro_config_path, (root / "astro.config.mjs").string());
    EXPECT_EQ(report.astro_config_source, std::nullopt);
    EXPECT_EQ(report.content_config_source, std::nullopt);
    EXPECT_EQ(report.default_locale, std::nullopt);
}

TEST_F(LearnProject, ReportAsJson)
{
    write_text(content / "docs/a.md", "");
    auto const json = nlohmann::json(learn());
    // Absent values appear as null and keep their key. The order of the keys does not matter to
    // the comparison. The root path is pasted into the JSON text unescaped, so it must not contain
    // quotes or backslashes.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"collections":[{"name":"docs","folderNotes":0,"fileNotes":1,"mdxCount":0,"mdCount":1}],
        "routes":[],"contentConfig":null,"contentConfigSource":null,"astroConfigSource":"export default {}",
        "astroConfigPath":")" + (root / "astro.config.mjs").string()
                            + R"(","sidebarModule":null,"hasMdx":false,"themeFamily":"unknown","defaultLocale":null,"entryRoutePrefixes":[],
        "astroPageCount":0,"prefixDefaultLocale":null})"));
}

TEST_F(LearnProject, OnlyTheGateFails)
{
    velk::test::TempFolder outside;
    // Each of the two paths is checked by itself: one outside the open project is refused even
    // when the other lies within it.
    EXPECT_EQ(learn_project(root.path(), outside.path()).error(), "That location is outside the open project.");
    EXPECT_EQ(learn_project(outside.path(), root.path()).error(), "That location is outside the open project.");
    EXPECT_EQ(learn_project(root.path(), root / "missing").error(), "No such file or directory (os error 2)");
    // Closes the project that the fixture opened. This has to come last, since the checks before
    // it need an open project to reach their own errors.
    velk::vault::clear_scope();
    EXPECT_EQ(learn_project(root.path(), root.path()).error(), "Open a project first.");
}
