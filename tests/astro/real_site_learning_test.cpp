// Project learning on real sites written by others, against reports worked out by hand from their files:
// the astro-accelerator theme from the npm registry and the small Starlight site beside the fixtures
// (@astrojs/starlight 0.37, the last line that peers astro 5).

#include "astro/learn_project.hpp"
#include "astro_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::astro;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

json learned(fs::path const& site)
{
    velk::test::OpenProject open(site);
    auto const report = learn_project(site, site);
    EXPECT_TRUE(report) << report.error();
    return report ? json(*report) : json();
}

std::string text_of(fs::path const& path)
{
    return velk::test::read_text(path);
}

}

TEST(RealSiteLearning, StarlightSite)
{
    velk::test::TempFolder site;
    fs::copy(fs::path(VELK_SOURCE_DIR) / "tests/astro/fixtures/starlight-site", site.path(), fs::copy_options::recursive);
    auto expected = json::parse(R"({
        "collections": [{ "name": "docs", "folderNotes": 1, "fileNotes": 1, "mdxCount": 1, "mdCount": 1 }],
        "routes": [{ "collection": "docs", "urlPrefix": "/", "keepsFolders": false, "slugField": null, "localeField": null,
                     "localePrefixed": false, "droppedPrefix": null, "notPagePrefixes": [], "indexName": null }],
        "sidebarModule": null, "hasMdx": true, "themeFamily": "starlight", "defaultLocale": null, "entryRoutePrefixes": [], "astroPageCount": 0,
        "prefixDefaultLocale": null })");
    expected["contentConfig"] = (site / "src/content.config.ts").string();
    expected["contentConfigSource"] = text_of(site / "src/content.config.ts");
    expected["astroConfigPath"] = (site / "astro.config.mjs").string();
    expected["astroConfigSource"] = text_of(site / "astro.config.mjs");
    EXPECT_EQ(learned(site.path()), expected);
}

// The theme keeps its posts as Markdown pages under src/pages and no src/content folder, so it has no
// collections. Of its fifteen `.astro` pages, `category/[category]/index.astro` and `events/[...slug].astro`
// end in an entry parameter and list no pages; the first renders nothing and names no collection, the
// second renders the `events` collection. `events/[year].astro` groups events in a `new Set(` and
// `articles/[page].astro` paginates.
TEST(RealSiteLearning, Accelerator)
{
    auto const site = fs::canonical(velk::test::astro_fixtures() / "astro-accelerator");
    ASSERT_TRUE(fs::exists(site / "package.json")) << "install the fixtures with `npm ci --ignore-scripts`";
    auto expected = json::parse(R"({
        "collections": [],
        "routes": [{ "collection": "events", "urlPrefix": "/events/", "keepsFolders": false, "slugField": null,
                     "localeField": null, "localePrefixed": false, "droppedPrefix": null, "notPagePrefixes": [],
                     "indexName": null }],
        "sidebarModule": null, "hasMdx": false, "themeFamily": "unknown", "defaultLocale": null, "entryRoutePrefixes": ["/category/", "/events/"],
        "astroPageCount": 15, "prefixDefaultLocale": null })");
    expected["contentConfig"] = (site / "src/content.config.ts").string();
    expected["contentConfigSource"] = text_of(site / "src/content.config.ts");
    expected["astroConfigPath"] = (site / "astro.config.mjs").string();
    expected["astroConfigSource"] = text_of(site / "astro.config.mjs");
    EXPECT_EQ(learned(site), expected);
}
