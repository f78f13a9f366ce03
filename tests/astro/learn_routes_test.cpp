#include "astro/learn_routes.hpp"
#include "astro_support.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> relative_pages(fs::path const& folder)
{
    std::vector<fs::path> pages;
    astro_pages(folder, pages);
    std::vector<std::string> out;
    for (auto const& page : pages)
        out.push_back(page.lexically_relative(folder).string());
    return out;
}

}

TEST(EntryRoute, ReadsPrefixAndParametersFromThePagePath)
{
    struct Case {
        std::string page;
        std::optional<EntryRoute> expected;
    };
    Case const cases[] = {
        { "blog/[slug].astro", EntryRoute { "/blog/", {}, {}, "slug" } },
        { "[lang]/blog/[...slug].astro", EntryRoute { "/blog/", {}, "lang", "slug" } },
        { "[...lang]/docs/[slug]/index.astro", EntryRoute { "/docs/", "lang", {}, "slug" } },
        { "[lang]/[slug].astro", EntryRoute { "/", {}, "lang", "slug" } },
        { "[slug].ASTRO", EntryRoute { "/", {}, {}, "slug" } },
        { "a/b/[...path]/[id].astro", EntryRoute { "/a/b/", {}, {}, "id" } },
        { "[...a]/x/[...b]/[id].astro", EntryRoute { "/x/", "a", {}, "id" } },
        { "[category]/[slug].astro", std::nullopt },
        { "blog/index.astro", std::nullopt },
        { "index.astro", std::nullopt },
        { "blog/[lang].astro", std::nullopt },
        { "blog/[...locale].astro", std::nullopt },
        { "blog/[].astro", std::nullopt },
        { "blog/[a][b].astro", std::nullopt },
        { "blog/[slug].md", std::nullopt },
        { "x/[lang]/[slug].astro", std::nullopt },
    };
    fs::path const pages = "/site/src/pages";
    for (auto const& [page, expected] : cases)
        EXPECT_EQ(entry_route(pages, pages / page), expected) << page;
}

TEST(EntryRoute, BracketAndRestSegments)
{
    EXPECT_TRUE(is_bracket_segment("[a]"));
    EXPECT_FALSE(is_bracket_segment("[]"));
    EXPECT_FALSE(is_bracket_segment("[a[b]"));
    EXPECT_FALSE(is_bracket_segment("a]"));
    EXPECT_EQ(rest_param_name("[...slug]"), "slug");
    EXPECT_EQ(rest_param_name("[slug]"), std::nullopt);
    EXPECT_EQ(rest_param_name("...slug"), std::nullopt);
}

TEST(AstroPages, WalksInPathOrderAndSkipsPrivateAndToolFolders)
{
    velk::test::TempFolder root;
    for (auto const* file : { "b.astro", "a/[x].ASTRO", "a/z.md", "_partials/p.astro", ".drafts/d.astro",
             "node_modules/m.astro", "dist/d.astro", "c/_hidden.astro", "c/.dot.astro", "c/index.astro" })
        write_text(root / file, "---\n---\n");
    EXPECT_EQ(relative_pages(root.path()),
        (std::vector<std::string> { "a/[x].ASTRO", "b.astro", "c/index.astro" }));
}

TEST(AstroPages, LinkLoopsAndLinksOutOfTheProjectAreNotFollowed)
{
    velk::test::TempFolder root;
    velk::test::TempFolder outside;
    write_text(root / "src/pages/blog/[slug].astro", "");
    write_text(outside / "stray.astro", "");
    fs::create_directory_symlink(root / "src/pages", root / "src/pages/blog/loop");
    fs::create_directory_symlink(outside.path(), root / "src/pages/away");
    fs::create_symlink(outside / "stray.astro", root / "src/pages/stray.astro");
    velk::test::OpenProject open(root.path());
    EXPECT_EQ(relative_pages(root / "src/pages"), (std::vector<std::string> { "blog/[slug].astro" }));
}

TEST(LearnRoutes, CountsPagesAndGivesNothingWithoutAPagesFolder)
{
    velk::test::TempFolder root;
    EXPECT_EQ(learn_routes(root.path(), { "blog" }, {}), LearnedRoutes {});
    write_text(root / "src/pages/index.astro", "<h1>Home</h1>");
    auto const learned = learn_routes(root.path(), { "blog" }, {});
    EXPECT_EQ(learned.astro_page_count, 1u);
    EXPECT_TRUE(learned.routes.empty());
    EXPECT_TRUE(learned.entry_route_prefixes.empty());
}

TEST(LearnedRoute, SerialisesEveryField)
{
    LearnedRoute const route { "blog", "/blog/", true, "slug", std::nullopt, false, "en/", { "drafts/" }, "index" };
    EXPECT_EQ(nlohmann::json(route),
        nlohmann::json::parse(R"({"collection":"blog","urlPrefix":"/blog/","keepsFolders":true,"slugField":"slug",
            "localeField":null,"localePrefixed":false,"droppedPrefix":"en/","notPagePrefixes":["drafts/"],
            "indexName":"index"})"));
}
