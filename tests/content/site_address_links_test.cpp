#include "content/rewrite_links.hpp"
#include "content/scan_links.hpp"
#include "content/site_routes.hpp"
#include "vault/vault_support.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

// A documentation site whose pages link to each other by site address ("/en/guides/images/"), as the
// interface opens it: the content folder is the vault, and the addresses come from the routes it learned.
namespace velk::content {
namespace {

namespace fs = std::filesystem;

class SiteAddressLinks : public test::OpenVault {
protected:
    void SetUp() override
    {
        fs::copy(fs::path(VELK_SOURCE_DIR) / "tests/astro/fixtures/docs-site", site, fs::copy_options::recursive);
        open(content);
    }

    // Each docs entry at the address the documentation theme serves it: its path below the collection
    // without extension and final "index", between slashes.
    SiteRoutes docs_routes() const
    {
        nlohmann::json table = nlohmann::json::object();
        for (auto const& entry : fs::recursive_directory_iterator(content / "docs")) {
            if (entry.path().extension() != ".mdx")
                continue;
            auto id = fs::relative(entry.path(), content / "docs").replace_extension().generic_string();
            if (id.ends_with("index"))
                id.erase(id.size() - std::string_view("index").size());
            auto address = "/" + id;
            if (!address.ends_with('/'))
                address += '/';
            table[address] = fs::relative(entry.path(), content).generic_string();
        }
        return *site_routes_from_json(table);
    }

    fs::path site = temp / "docs-site";
    fs::path content = site / "src/content";
};

std::vector<std::string> targets_from(std::vector<LinkRef> const& links, std::string const& source)
{
    std::vector<std::string> found;
    for (auto const& link : links)
        if (link.resolved && link.source_rel == source)
            found.push_back(link.target_rel);
    return found;
}

std::vector<std::string> sources_to(std::vector<LinkRef> const& links, std::string const& target)
{
    std::vector<std::string> found;
    for (auto const& link : links)
        if (link.resolved && link.target_rel == target)
            found.push_back(link.source_rel);
    std::ranges::sort(found);
    return found;
}

TEST_F(SiteAddressLinks, TheImagesGuideListsItsLinksAndBacklinks)
{
    auto const images = "docs/en/guides/images.mdx";
    auto without = scan_links(content);
    ASSERT_TRUE(without) << without.error();
    EXPECT_TRUE(without->empty()) << "a site address names no file of the vault";

    auto links = scan_links(content, docs_routes());
    ASSERT_TRUE(links) << links.error();
    EXPECT_EQ(targets_from(*links, images),
        (std::vector<std::string> { "docs/en/guides/markdown-content.mdx", "docs/en/guides/content-collections.mdx",
            "docs/en/reference/configuration.mdx", "docs/en/guides/troubleshooting.mdx", "docs/en/reference/configuration.mdx" }));
    // With and without the trailing slash, with a fragment, from a page of another folder; not from the
    // other languages, which link to their own pages.
    EXPECT_EQ(sources_to(*links, images),
        (std::vector<std::string> { "docs/en/guides/content-collections.mdx", "docs/en/guides/markdown-content.mdx",
            "docs/en/guides/troubleshooting.mdx", "docs/en/index.mdx", "docs/en/reference/configuration.mdx" }));
    EXPECT_EQ(sources_to(*links, "docs/de/guides/images.mdx"), std::vector<std::string> { "docs/de/guides/markdown-content.mdx" });
    // A page the site does not have yet (no Spanish Markdown guide) is no broken link to a note.
    EXPECT_EQ(std::ranges::count_if(*links, [](LinkRef const& link) { return !link.resolved; }), 0);
}

TEST_F(SiteAddressLinks, RenamingAGuideRewritesTheLinksToItsAddress)
{
    auto const read = [&](char const* rel) { return test::read_text(content / rel); };
    auto const before_de = read("docs/de/guides/markdown-content.mdx");
    fs::rename(content / "docs/en/guides/images.mdx", content / "docs/en/guides/pictures.mdx");
    auto result = rewrite_links(content, "docs/en/guides/images.mdx", "docs/en/guides/pictures.mdx",
        AddressChange { "/en/guides/images/", "/en/guides/pictures/" });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->changed.size(), 5u);
    EXPECT_NE(read("docs/en/index.mdx").find("[guide to images](/en/guides/pictures/)"), std::string::npos);
    EXPECT_NE(read("docs/en/guides/content-collections.mdx").find("(/en/guides/pictures/#images-in-content-collections)"),
        std::string::npos);
    EXPECT_NE(read("docs/en/guides/troubleshooting.mdx").find("[Images](/en/guides/pictures) again"), std::string::npos);
    EXPECT_EQ(read("docs/de/guides/markdown-content.mdx"), before_de);

    // The rewritten links resolve to the renamed guide through its new address.
    auto routes = docs_routes();
    auto links = scan_links(content, routes);
    ASSERT_TRUE(links) << links.error();
    EXPECT_EQ(sources_to(*links, "docs/en/guides/pictures.mdx").size(), 5u);
}

}
}
