/*
 * Checks how the routes of an Astro site are learned from its page files. The first tests take the
 * steps alone: reading a route out of a page path, and walking the pages folder for `.astro`
 * files. Later ones write a small site into a temporary folder, run learn_routes on it and compare
 * the routes, and often the prefixes and page count too, with values built by hand. Two tests run
 * on fixture sites instead, and the last measures how much of a page is read.
 */
#include "astro/learn_routes.hpp"
#include "astro_support.hpp"
#include "support/temp_folder.hpp"

#include "support/fifo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace velk::astro {

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LearnedRoute. A failed comparison then prints the route as JSON instead of raw bytes.
void PrintTo(LearnedRoute const& route, std::ostream* out)
{
    *out << nlohmann::json(route).dump();
}

// Built by hand from the three fields, so a field added to LearnedRoutes has to be added here too,
// or a mismatch in it prints two equal-looking values.
void PrintTo(LearnedRoutes const& learned, std::ostream* out)
{
    *out << nlohmann::json { { "routes", learned.routes }, { "prefixes", learned.entry_route_prefixes },
        { "pages", learned.astro_page_count } }
                .dump();
}

}

namespace {

// Keeps the order in which astro_pages appended the pages. Nothing is sorted here, so comparing
// the result with a list checks the walking order as well.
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
        // The cases fill the fields by position: the fixed URL prefix, the name of a leading rest
        // folder such as `[...lang]`, the name of a leading `[lang]` folder, and the entry
        // parameter. nullopt means that the path is no entry page.
        std::optional<EntryRoute> expected;
    };
    // In `[...lang]/docs/[slug]/index.astro` the leading rest folder fills the second field,
    // `docs` gives `/docs/`, and the index file leaves `slug` of the folder above it as the entry
    // parameter. A rest folder counts under another name too, as `[...a]` shows, but a plain one
    // must be a locale: `[lang]/[slug]` gives `/`, `[category]/[slug]` nothing. In
    // `a/b/[...path]/[id]` the rest folder comes after fixed folders and is left out of the
    // result.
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
    // The test creates no such folder, so these results rest on the path text alone.
    fs::path const pages = "/site/src/pages";
    for (auto const& [page, expected] : cases)
        EXPECT_EQ(entry_route(pages, pages / page), expected) << page;
}

TEST(EntryRoute, BracketAndRestSegments)
{
    EXPECT_TRUE(is_bracket_segment("[a]"));
    EXPECT_FALSE(is_bracket_segment("[]"));
    // A bracket inside the name disqualifies the segment, just as an empty name does.
    EXPECT_FALSE(is_bracket_segment("[a[b]"));
    EXPECT_FALSE(is_bracket_segment("a]"));
    EXPECT_EQ(rest_param_name("[...slug]"), "slug");
    EXPECT_EQ(rest_param_name("[slug]"), std::nullopt);
    // The dots alone are not enough: without the brackets this is an ordinary file or folder name.
    EXPECT_EQ(rest_param_name("...slug"), std::nullopt);
}

TEST(AstroPages, WalksInPathOrderAndSkipsPrivateAndToolFolders)
{
    velk::test::TempFolder root;
    // Three files should remain. `a/[x].ASTRO` shows that the extension matches in either case,
    // and `Dist` that a tool folder does too. A leading underscore or dot hides a file as well as
    // a folder, and `a/z.md` is no Astro page.
    for (auto const* file : { "b.astro", "a/[x].ASTRO", "a/z.md", "_partials/p.astro", ".drafts/d.astro",
             "node_modules/m.astro", "Dist/d.astro", "c/_hidden.astro", "c/.dot.astro", "c/index.astro" })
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
    // This link points back at the folder being walked. Following it would find
    // `blog/[slug].astro` again under `blog/loop/`, and again one level further down.
    fs::create_directory_symlink(root / "src/pages", root / "src/pages/blog/loop");
    fs::create_directory_symlink(outside.path(), root / "src/pages/away");
    // A linked file needs its own case: its name ends in `.astro` like a real page, and only its
    // target lies outside the project.
    fs::create_symlink(outside / "stray.astro", root / "src/pages/stray.astro");
    velk::test::OpenProject open(root.path());
    EXPECT_EQ(relative_pages(root / "src/pages"), (std::vector<std::string> { "blog/[slug].astro" }));
}

TEST(LearnRoutes, AFifoNamedLikeAPageIsNotRead)
{
    velk::test::TempFolder root;
    write_text(root / "src/pages/blog/[slug].astro", "---\nconst { Content } = await render(await getCollection('blog'));\n---");
    // Opening a FIFO for reading blocks until a writer appears, so a reader that trusted the name
    // would hang here. ASSERT stops the test if the FIFO can't be made, since the checks below
    // would then prove nothing.
    ASSERT_EQ(::mkfifo((root / "src/pages/blog/[...slug].astro").c_str(), 0600), 0);
    velk::test::OpenProject open(root.path());
    LearnedRoutes learned;
    // The helper answers only whether the call ended, so the lambda stores the routes in `learned`
    // for the checks that follow.
    EXPECT_TRUE(velk::test::ends_without_blocking_on(root / "src/pages/blog/[...slug].astro",
        [&] { learned = learn_routes(root.path(), { "blog" }, {}); }));
    // Both numbers come from the regular `[slug].astro`: the FIFO is neither counted as a page nor
    // turned into a route.
    EXPECT_EQ(learned.astro_page_count, 1u);
    EXPECT_EQ(learned.routes.size(), 1u);
}

TEST(LearnRoutes, CountsPagesAndGivesNothingWithoutAPagesFolder)
{
    velk::test::TempFolder root;
    // Without `src/pages` the result equals a default LearnedRoutes, with a page count of zero,
    // even though a collection was named.
    EXPECT_EQ(learn_routes(root.path(), { "blog" }, {}), LearnedRoutes {});
    write_text(root / "src/pages/index.astro", "<h1>Home</h1>");
    auto const learned = learn_routes(root.path(), { "blog" }, {});
    // A page without a parameter still counts as a page, but adds neither a route nor a prefix.
    EXPECT_EQ(learned.astro_page_count, 1u);
    EXPECT_TRUE(learned.routes.empty());
    EXPECT_TRUE(learned.entry_route_prefixes.empty());
}

TEST(LearnedRoute, SerialisesEveryField)
{
    // The values are given by position, so reordering the members of LearnedRoute changes what
    // this line means. One optional field is set and the other empty, to show that an empty one is
    // written as null and not left out.
    LearnedRoute const route { "blog", "/blog/", true, "slug", std::nullopt, false, "en/", { "drafts/" }, "index" };
    EXPECT_EQ(nlohmann::json(route),
        nlohmann::json::parse(R"({"collection":"blog","urlPrefix":"/blog/","keepsFolders":true,"slugField":"slug",
            "localeField":null,"localePrefixed":false,"droppedPrefix":"en/","notPagePrefixes":["drafts/"],
            "indexName":"index"})"));
}

namespace {

// The path is relative to the site root, so a page includes `src/pages/` and a helper module can
// stand beside it as `src/lib/posts.ts`.
struct Page {
    std::string path;
    std::string text;
};

// A site with these pages (and modules) under its root.
LearnedRoutes learn(std::vector<Page> const& files, std::vector<std::string> const& collections)
{
    velk::test::TempFolder root;
    for (auto const& [path, text] : files)
        write_text(root / path, text);
    velk::test::OpenProject open(root.path());
    // The alias is the same for each site, which is how an import such as `@/lib/posts` in the
    // cases below reaches `src/lib/posts.ts`.
    return learn_routes(root.path(), collections, { { "@/", "src/" } });
}

// Builds an expected route and leaves the remaining fields at their defaults. Comparing with it
// therefore also checks that the page did not set a slug field, a dropped prefix or anything else
// by accident.
LearnedRoute route(std::string collection, std::string prefix, bool locale_prefixed = false)
{
    LearnedRoute r;
    r.collection = std::move(collection);
    r.url_prefix = std::move(prefix);
    r.locale_prefixed = locale_prefixed;
    return r;
}

// A page that renders one entry. Its slug is the plain `post.id`, so the expected route has no
// slug field.
constexpr std::string_view renders_blog = "---\nimport { getCollection, render } from 'astro:content';\n"
                                          "export async function getStaticPaths() {\n"
                                          "  const posts = await getCollection('blog');\n"
                                          "  return posts.map((post) => ({ params: { slug: post.id }, props: { post } }));\n"
                                          "}\n"
                                          "const { Content } = await render(Astro.props.post);\n---\n<Content />\n";

// A page that asks for the same collection but shows one tag per URL: it collects the tags with
// `new Set(` and never renders an entry.
constexpr std::string_view lists_tags = "---\nexport async function getStaticPaths() {\n"
                                        "  const posts = await getCollection('blog');\n"
                                        "  const tags = [...new Set(posts.flatMap((p) => p.data.tags))];\n"
                                        "  return tags.map((tag) => ({ params: { tag } }));\n}\n---\n<ul></ul>\n";

}

TEST(LearnRoutes, PagesThatListEntriesAddNoRoute)
{
    auto const paginated = learn({ { "src/pages/blog/[...page].astro",
                                     "---\nexport async function getStaticPaths({ paginate }) {\n"
                                     "  return paginate(await getCollection('blog'), { pageSize: 10 });\n}\n---\n" } },
        { "blog" });
    // The page is counted, but its prefix `/blog/` is left out along with the route, because
    // `paginate` marks it as a listing.
    EXPECT_EQ(paginated, (LearnedRoutes { {}, {}, 1 }));

    auto const tags = learn({ { "src/pages/tags/[tag].astro", std::string(lists_tags) } }, { "blog" });
    EXPECT_EQ(tags, (LearnedRoutes { {}, {}, 1 }));

    // Without grouping, the tag page is kept as a route of the collection until a page renders its entries.
    auto without_set = std::string(lists_tags);
    // The 12 characters of `[...new Set(` are replaced, which removes the sign of grouping and
    // leaves the getCollection call in place.
    without_set.replace(without_set.find("[...new Set("), 12, "uniq(");
    auto const alone = learn({ { "src/pages/tags/[tag].astro", without_set } }, { "blog" });
    EXPECT_EQ(alone, (LearnedRoutes { { route("blog", "/tags/") }, { "/tags/" }, 1 }));
    auto const beside = learn(
        { { "src/pages/tags/[tag].astro", without_set }, { "src/pages/blog/[slug].astro", std::string(renders_blog) } },
        { "blog" });
    // The rendering page removes the `/tags/` route but not the `/tags/` prefix:
    // entry_route_prefixes keeps the prefix of a page whose route was dropped.
    EXPECT_EQ(beside, (LearnedRoutes { { route("blog", "/blog/") }, { "/blog/", "/tags/" }, 2 }));
}

TEST(LearnRoutes, MergesPagesOfOneCollectionAtOnePrefix)
{
    std::string const lists_blog = "---\nexport async function getStaticPaths() {\n"
                                   "  const posts = await getCollection('blog');\n"
                                   "  return posts.map((p) => ({ params: { slug: p.data.slug } }));\n}\n---\n";
    auto const merged = learn({ { "src/pages/blog/[...slug].astro", lists_blog },
                                  { "src/pages/blog/[slug].astro", std::string(renders_blog) },
                                  { "src/pages/notes/[id].astro", lists_blog } },
        { "blog" });
    // The first page gives the fields; the second only marks the route as rendering, so the list-like
    // route at /notes/ is dropped.
    auto expected = route("blog", "/blog/");
    // Pages are read in path order and `.` sorts before `s`, so `[...slug].astro` comes first and
    // its `p.data.slug` fills this field. The `post.id` of the second page does not clear it
    // again.
    expected.slug_field = "slug";
    EXPECT_EQ(merged, (LearnedRoutes { { expected }, { "/blog/", "/notes/" }, 3 }));
}

TEST(LearnRoutes, LocaleFoldersAndTheUnprefixedTwin)
{
    std::string const renders = "---\nconst posts = await getCollection('blog');\n"
                                "const { Content } = await render(Astro.props.post);\n---\n";
    std::string const reads_lang = "---\nexport async function getStaticPaths() {\n"
                                   "  return (await getCollection('blog')).filter((p) => p.data.lang === 'de')\n"
                                   "    .map((p) => ({ params: { slug: p.id } }));\n}\n"
                                   "const { Content } = await render(Astro.props.post);\n---\n";
    auto const twin = learn({ { "src/pages/[...lang]/blog/[slug].astro", renders } }, { "blog" });
    // A rest folder can match nothing, so one `[...lang]` page serves both `/blog/x` and
    // `/de/blog/x`. That gives two routes, the unprefixed one first, but a single prefix and a
    // single page.
    EXPECT_EQ(twin, (LearnedRoutes { { route("blog", "/blog/"), route("blog", "/blog/", true) }, { "/blog/" }, 1 }));

    auto const with_field = learn({ { "src/pages/[...lang]/blog/[slug].astro", reads_lang } }, { "blog" });
    auto unprefixed = route("blog", "/blog/");
    // The script compares `p.data.lang` with a language, which names the locale field. With that
    // field known, only the unprefixed route is expected and the twin is gone.
    unprefixed.locale_field = "lang";
    EXPECT_EQ(with_field.routes, std::vector { unprefixed });

    // The same script under `[...path]`: the folder name is no locale, so there is no twin, and
    // the `lang` comparison fills no locale field either.
    auto const not_locale = learn({ { "src/pages/[...path]/blog/[slug].astro", reads_lang } }, { "blog" });
    EXPECT_EQ(not_locale.routes, std::vector { route("blog", "/blog/") });

    auto const prefixed = learn({ { "src/pages/[lang]/[slug].astro", reads_lang } }, { "blog" });
    // With a plain `[lang]` folder the locale is a required part of the URL, so the single route
    // is marked as prefixed and keeps the locale field as well.
    auto locale = route("blog", "/", true);
    locale.locale_field = "lang";
    EXPECT_EQ(prefixed.routes, std::vector { locale });

    // A `[lang]` page beside the `[...lang]` one merges into its twin and so marks it as rendering: the
    // listing unprefixed route is dropped.
    std::string const lists = "---\nconst posts = await getCollection('blog');\n---\n";
    // The order of this list does not matter, since `[...lang]` sorts before `[lang]` and is read
    // first. It creates both routes, and the second page then meets the prefixed one.
    auto const both = learn({ { "src/pages/[lang]/blog/[slug].astro", renders },
                                { "src/pages/[...lang]/blog/[slug].astro", lists } },
        { "blog" });
    EXPECT_EQ(both.routes, (std::vector { route("blog", "/blog/", true) }));

    // Here the only parameter is the locale, so no parameter is left for the entry. The page
    // renders one and is still merely counted.
    EXPECT_EQ(learn({ { "src/pages/blog/[lang].astro", renders } }, { "blog" }), (LearnedRoutes { {}, {}, 1 }));
}

TEST(LearnRoutes, ChoosesTheCollection)
{
    // Renders an entry but names no collection, so the choice falls to the folder the page is in.
    std::string const anonymous = "---\nconst { Content } = await render(Astro.props.entry);\n---\n";
    struct Case {
        std::vector<Page> files;
        // The collections the site is said to have. A folder name counts only if it is in this
        // list: `notes` with only `blog` known gives no route.
        std::vector<std::string> collections;
        std::vector<std::string> expected;
    };
    // In the helper case getBlogPosts asks for `posts` and then `blog`. The name of the helper
    // contains `Blog`, so `blog` is chosen although `posts` comes first both in the helper and in
    // the list of collections.
    Case const cases[] = {
        // The page's folder names a collection.
        { { { "src/pages/notes/[id].astro", anonymous } }, { "notes" }, { "notes" } },
        { { { "src/pages/notes/[id].astro", anonymous } }, { "blog" }, {} },
        // A page at the top serves a collection named "pages" only.
        { { { "src/pages/[slug].astro", anonymous } }, { "pages" }, { "pages" } },
        { { { "src/pages/[slug].astro", anonymous } }, { "blog" }, {} },
        { { { "src/pages/x/[slug].astro", anonymous } }, { "pages" }, {} },
        // A helper's collection, picked by the helper's name when it asks for more than one.
        { { { "src/pages/a/[slug].astro",
              "---\nimport { getBlogPosts } from '@/lib/posts';\nexport async function getStaticPaths() {\n"
              "  const posts = await getBlogPosts();\n  return posts;\n}\n"
              "const { Content } = await render(Astro.props.post);\n---\n" },
              { "src/lib/posts.ts", "export async function getBlogPosts() {\n"
                                    "  return [...(await getCollection('posts')), ...(await getCollection('blog'))];\n}\n" } },
            { "posts", "blog" }, { "blog" } },
        // Helpers are asked only for a page that renders an entry.
        { { { "src/pages/a/[slug].astro",
              "---\nimport { getBlogPosts } from '@/lib/posts';\nexport async function getStaticPaths() {\n"
              "  const posts = await getBlogPosts();\n  return posts;\n}\n---\n" },
              { "src/lib/posts.ts", "export async function getBlogPosts() {\n  return getCollection('posts');\n}\n" } },
            { "posts" }, {} },
        // The whole script is asked when the route script names no collection.
        { { { "src/pages/a/[slug].astro", "---\nexport function getStaticPaths() {\n  return [];\n}\n"
                                          "const all = await getCollection('docs');\n---\n<Content />" } },
            { "docs" }, { "docs" } },
    };
    for (auto const& [files, collections, expected] : cases) {
        std::vector<std::string> found;
        for (auto const& r : learn(files, collections).routes)
            found.push_back(r.collection);
        // Several cases share a page path, so the message prints the text of the page as well.
        EXPECT_EQ(found, expected) << files.front().path << " " << files.front().text;
    }
}

TEST(LearnRoutes, ReadsTheRouteFieldsOfAPageAndItsHelpers)
{
    auto const learned = learn(
        {
            { "src/pages/docs/[...slug].astro",
                "---\nimport { getDocs } from '@/lib/docs';\nimport { getCollection, render } from 'astro:content';\n"
                "const prefix = 'en';\n"
                "export async function getStaticPaths() {\n"
                "  const docs = (await getDocs()).filter((d) => !d.id.startsWith('drafts/'));\n"
                "  const unique = docs.filter((d) => d.id.replace('/index', '') !== 'x');\n"
                "  return unique.map((doc) => ({\n"
                "    params: { slug: doc.id.replace(new RegExp(`^${prefix}/`), '') },\n"
                "    props: { doc },\n  }));\n}\n"
                "const { Content } = await render(Astro.props.doc);\n---\n<Content />\n" },
            { "src/lib/docs.ts", "export async function getDocs() {\n  return (await load()).filter((e) => keep(e));\n}\n"
                                 "async function load() {\n  return getCollection('docs');\n}\n"
                                 "function keep(entry) {\n  return entry.id.match(/^(?!archive)/);\n}\n" },
            { "src/pages/wiki/[...slug].astro",
                "---\nexport async function getStaticPaths() {\n  const pages = await getCollection('wiki');\n"
                "  return pages.map((p) => ({ params: { slug: p.filePath.replace(/\\.mdx?$/, '') } }));\n}\n---\n"
                "<p.Content />" },
        },
        { "docs", "wiki" });
    auto docs = route("docs", "/docs/");
    // `drafts/` comes from the `startsWith` filter in the page. `archive` comes from the negative
    // lookahead in `keep`, which getDocs calls in the helper module, so the search has to go
    // through the import and on into the functions used there.
    docs.not_page_prefixes = { "drafts/", "archive" };
    // Taken from `d.id.replace('/index', '')`, without the slash.
    docs.index_name = "index";
    // The pattern is built from a constant: with `prefix` being `'en'`, `^${prefix}/` becomes
    // `en/`.
    docs.dropped_prefix = "en/";
    auto wiki = route("wiki", "/wiki/");
    // The slug is the file path with only the extension cut off, so folders below the collection
    // stay in the URL.
    wiki.keeps_folders = true;
    EXPECT_EQ(learned, (LearnedRoutes { { docs, wiki }, { "/docs/", "/wiki/" }, 2 }));
}

TEST(LearnRoutes, ReadsTheRealAcceleratorSite)
{
    auto const site = velk::test::astro_fixtures() / "astro-accelerator";
    velk::test::OpenProject open(site);
    // No collection names are passed in, so `events` can only come from the pages of the site
    // itself.
    auto const learned = learn_routes(site, {}, read_tsconfig_aliases(site));
    // Paginated archives add nothing; the category redirect page is a dynamic page without a
    // collection; the events year page groups events with `new Set(`; the event page renders one event.
    EXPECT_EQ(learned, (LearnedRoutes { { route("events", "/events/") }, { "/category/", "/events/" }, 15 }));
}

TEST(LearnRoutes, AStarlightSiteHasNoPagesOfItsOwn)
{
    auto const site = fs::path(VELK_SOURCE_DIR) / "tests/astro/fixtures/starlight-site";
    velk::test::OpenProject open(site);
    // The collection `docs` is offered and still nothing is learned: a route needs a page file,
    // and this site has none to count.
    EXPECT_EQ(learn_routes(site, { "docs" }, read_tsconfig_aliases(site)), LearnedRoutes {});
}

TEST(LearnRoutes, JudgesAPageOnItsFirst512000Bytes)
{
    // The collection is named before the padding, so both sites still know that the page belongs
    // to `blog`. The opened block comment keeps the padding from being read as code.
    std::string const head = "---\nconst posts = await getCollection('blog');\n/*";
    auto const page = [&](std::size_t padding) {
        return head + std::string(padding, 'x') + "*/\nconst { Content } = await render(post);\n---\n";
    };
    // The render call starts just inside the cap in the first site and just past it in the second.
    auto const inside = learn({ { "src/pages/blog/[slug].astro", page(512'000 - head.size() - 30) } }, { "blog" });
    auto const past = learn({ { "src/pages/blog/[slug].astro", page(512'000 - head.size()) },
                              { "src/pages/notes/[slug].astro", "---\nawait getCollection('blog');\n---\n" } },
        { "blog" });
    EXPECT_EQ(inside.routes, std::vector { route("blog", "/blog/") });
    // With its render call cut off, the blog page looks like a listing. No page then renders the
    // collection, so the listing at `/notes/` is kept too; had the call been read, `/notes/` would
    // have been dropped.
    EXPECT_EQ(past.routes, (std::vector { route("blog", "/blog/"), route("blog", "/notes/") }));
}
