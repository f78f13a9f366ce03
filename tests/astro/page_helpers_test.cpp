/*
 * Checks how the calls in a page script are traced to the functions behind them and to the
 * collections those functions read. The first tests pass plain strings through the stages one at a
 * time: finding called names, ordering them, gathering declarations, and matching a helper's name
 * to a collection. The fixture tests then run page_helpers over small modules in a temporary
 * project, where a called name leads through an import, an alias or a re-export to the source text
 * of its function. A helper that resolves to no declaration can still carry the one collection its
 * module reads.
 */
#include "astro/page_helpers.hpp"
#include "astro_support.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Names come back in the order they are first called, each once, and a method call keeps its
// object as in `posts.map`.
TEST(CalledNames, RecordsCallsAndMethodCallsOnANamedObject)
{
    struct Case {
        std::string text;
        Names expected;
    };
    // Keywords followed by a parenthesis are no calls, but a constructor is, and a space before
    // the parenthesis is allowed. Only one plain object may stand before the method, so `a.b.c()`,
    // `x?.y()` and the `.bar()` on the result of `foo()` give nothing. `9x` is no identifier.
    Case const cases[] = {
        { "const posts = await getSortedPosts(); posts.map((p) => p)", { "getSortedPosts", "posts.map" } },
        { "if (x) { return load (a); } while(b) for(;;) switch(c) typeof(d) new Set(e)", { "load", "Set" } },
        { "a.b.c(); x?.y(); foo().bar(); f(); f()", { "foo", "f" } },
        { "$fetch(1); _a(2); 9x(3)", { "$fetch", "_a" } },
        { "content.getPosts()", { "content.getPosts" } },
        { "const x = y;", {} },
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(called_names(text), expected) << text;
}

TEST(StandaloneCall, TellsEffectCallsFromUsedResults)
{
    struct Case {
        std::string text;
        std::string name;
        bool expected;
    };
    // A call stands alone when it is a whole statement, with or without `await`, and nothing takes
    // its result. One used call outweighs a standalone one, as in `setup(); const a = setup();`.
    // The name must match in full: `resetup`, `other.setup` and `awaitsetup` are different names,
    // while `i18n.setup` is found when asked for with its object. Nested parentheses in the
    // arguments belong to the call.
    Case const cases[] = {
        { "setupI18n();\nconst items = await loadItems();", "setupI18n", true },
        { "setupI18n();\nconst items = await loadItems();", "loadItems", false },
        { "{ await setup(a, (b) => c) }", "setup", true },
        { "x; i18n.setup()", "i18n.setup", true },
        { "setup(); const a = setup();", "setup", false },
        { "setup() + 1;", "setup", false },
        { "setup(", "setup", false },
        { "resetup(); other.setup();", "setup", false },
        { "", "setup", false },
        { "awaitsetup();", "setup", false },
    };
    for (auto const& [text, name, expected] : cases)
        EXPECT_EQ(standalone_call(text, name), expected) << text << " | " << name;
    // Names whose result is used move to the front and standalone calls follow, each group in its
    // given order. Here only `loadItems` is used, so it passes `setupI18n`.
    EXPECT_EQ(route_helpers("setupI18n();\nconst items = await loadItems();\nlog();", { "setupI18n", "loadItems", "log" }),
        (Names { "loadItems", "setupI18n", "log" }));
}

TEST(DeclarationTexts, GathersCalledFunctionsOfTheModuleOnceEach)
{
    // `getSortedPosts` calls `sort` and `all`, which makes three texts. `byDate` is only passed as
    // a value, so its declaration stays out, and `getCollection` is not declared in this module.
    std::string const module = "import { x } from 'y';\n"
                               "export async function getSortedPosts() {\n  return sort(await all());\n}\n"
                               "function sort(p) {\n  return p.sort(byDate);\n}\n"
                               "async function all() {\n  return getCollection('blog').then(sort);\n}\n"
                               "const byDate = (a, b) => a - b;\n"
                               "export default getSortedPosts;\n";
    auto const texts = declaration_texts(module, "getSortedPosts");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].starts_with("export async function getSortedPosts"));
    EXPECT_TRUE(texts[1].starts_with("function sort"));
    EXPECT_TRUE(texts[2].starts_with("async function all"));
    EXPECT_EQ(declaration_texts(module, "default"), texts);
    EXPECT_TRUE(declaration_texts(module, "missing").empty());

    // Each level calls the next: the function itself and four levels below it are gathered.
    std::string chain;
    for (int i = 0; i < 7; ++i)
        chain += "function f" + std::to_string(i) + "() {\n  return f" + std::to_string(i + 1) + "();\n}\n";
    auto const deep = declaration_texts(chain, "f0");
    // The chain declares f0 to f6, so the limit is what leaves f5 and f6 out. The assertion also
    // guards `back()` below against an empty list.
    ASSERT_EQ(deep.size(), 5u);
    EXPECT_TRUE(deep.back().starts_with("function f4"));
}

TEST(HelperCollection, PicksTheCandidateNamedEarliest)
{
    struct Case {
        std::string name;
        Names candidates;
        std::optional<std::string> expected;
    };
    // The position within the name decides, not the order of the candidates: in `getBlogPosts`,
    // `blog` starts at 3 and `posts` at 7. Case is ignored. When two start at the same place, as
    // `post` and `posts` do in `getPOSTS`, the one listed first is chosen.
    Case const cases[] = {
        { "getBlogPosts", { "posts", "blog" }, "blog" },
        { "getDocsAndBlog", { "blog", "docs" }, "docs" },
        { "loadAll", { "blog", "docs" }, std::nullopt },
        { "getPOSTS", { "post", "posts" }, "post" },
    };
    for (auto const& [name, candidates, expected] : cases)
        EXPECT_EQ((Helper { name, {}, {} }.collection(candidates)), expected) << name;
}

class PageHelpers : public ::testing::Test {
protected:
    void SetUp() override { m_open.emplace(m_root.path()); }
    std::vector<Helper> helpers(std::string_view route_script, std::string_view script)
    {
        // The page folder is the starting point for relative imports, so `../../lib/posts` reaches
        // `src/lib/posts`. The alias turns `@/lib/content` into `src/lib/content` under the root.
        return page_helpers(route_script, script, m_root / "src/pages/blog", m_root.path(), { { "@/", "src/" } });
    }
    // Declared before the open project so that it is destroyed after it: members go in reverse
    // order, and the project is closed while its folder still exists.
    velk::test::TempFolder m_root;
    std::optional<velk::test::OpenProject> m_open;
};

TEST_F(PageHelpers, FindsImportedFunctionsThroughNamespacesAndReexports)
{
    write_text(m_root / "src/lib/posts.ts",
        "export async function getSortedPosts() {\n  return order(await getCollection('blog'));\n}\n"
        "function order(p) {\n  return p;\n}\n");
    write_text(m_root / "src/lib/content.ts", "export async function getPosts() {\n  return [];\n}\n");
    // The re-export renames a default export and lists a type beside it, so both `default as` and
    // `type` have to be read past to reach `./fetch`.
    write_text(m_root / "src/lib/index.ts", "export { default as getPosts, type X } from \"./fetch\";\n");
    write_text(m_root / "src/lib/fetch.ts", "export default function fetchAll() {\n  return load();\n}\n"
                                            "function load() {\n  return getCollection('notes');\n}\n");

    auto const sorted = helpers("const posts = await getSortedPosts();\nreturn posts.map((p) => p);",
        "import { getSortedPosts } from '../../lib/posts';");
    // `posts.map` is called too, but `posts` is not imported, so it makes no helper.
    ASSERT_EQ(sorted.size(), 1u);
    EXPECT_EQ(sorted[0].name, "getSortedPosts");
    ASSERT_EQ(sorted[0].declaration_texts.size(), 2u);
    EXPECT_TRUE(sorted[0].declaration_texts[1].starts_with("function order"));

    auto const namespaced = helpers("const all = await content.getPosts(); getPosts();",
        "import * as content from '@/lib/content';");
    // The namespace is dropped from the helper's name. The bare `getPosts()` adds nothing, because
    // only `content` was imported.
    ASSERT_EQ(namespaced.size(), 1u);
    EXPECT_EQ(namespaced[0].name, "getPosts");

    auto const reexported = helpers("const all = await getPosts();", "import { getPosts } from '@/lib/index';");
    ASSERT_EQ(reexported.size(), 1u);
    // The helper keeps the name the page calls, while its text comes from `fetchAll`, the function
    // behind the re-export.
    EXPECT_EQ(reexported[0].name, "getPosts");
    ASSERT_FALSE(reexported[0].declaration_texts.empty());
    EXPECT_TRUE(reexported[0].declaration_texts[0].starts_with("export default function fetchAll"));
    EXPECT_TRUE(reexported[0].declaration_texts.back().starts_with("function load"));

    auto const renamed_default = helpers("const all = await fetchPosts();", "import fetchPosts from '@/lib/fetch';");
    ASSERT_EQ(renamed_default.size(), 1u);
    EXPECT_EQ(renamed_default[0].name, "fetchPosts");

    // None of these calls leads to a project function: `getPosts` comes from a package, `content`
    // is a namespace called as a function, and `other` is not imported.
    EXPECT_TRUE(helpers("getPosts(); content(); other.getPosts()",
        "import * as content from '@/lib/content'; import { getPosts } from 'some-package';").empty());
}

TEST_F(PageHelpers, FollowsReexportsTwoHopsAndNoFurther)
{
    // From `a` the way to `getPosts` is a to b to c, two hops, and `d` below adds a third. `export
    // * as ns` only offers its module under the name `ns`, so it is no way to `getPosts`, and
    // `./elsewhere` is never written.
    write_text(m_root / "src/a.ts", "export * as ns from './elsewhere';\nexport * from \"./b\";\n");
    write_text(m_root / "src/b.ts", "export * from './c';\n");
    write_text(m_root / "src/c.ts", "export function getPosts() {\n  return getCollection('far');\n}\n");
    write_text(m_root / "src/d.ts", "export * from './a';\n");

    auto const two = helpers("const p = await getPosts();", "import { getPosts } from '@/a';");
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].declaration_texts.size(), 1u);

    auto const three = helpers("const p = await getPosts();", "import { getPosts } from '@/d';");
    // The import itself was found, so the helper is still listed, but its declaration lies one hop
    // too far and it carries no text.
    ASSERT_EQ(three.size(), 1u);
    EXPECT_TRUE(three[0].declaration_texts.empty());
    EXPECT_EQ(three[0].module_collection, std::nullopt);
}

TEST_F(PageHelpers, AModuleWithoutTheDeclarationGivesItsOneCollection)
{
    // `getNotes` is only an export name for the constant `all`, so there is no declaration under
    // it. The single `getCollection` call in the module then tells the collection.
    write_text(m_root / "src/notes.ts", "const all = await getCollection('notes');\nexport { all as getNotes };\n");
    write_text(m_root / "src/mixed.ts", "getCollection('a'); getCollection('b');\n");
    auto const one = helpers("const n = await getNotes();", "import { getNotes } from '@/notes';");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].declaration_texts.empty());
    EXPECT_EQ(one[0].module_collection, "notes");
    auto const two = helpers("const n = await load();", "import { load } from '@/mixed';");
    ASSERT_EQ(two.size(), 1u);
    // With both `a` and `b` read in the module, nothing says which one `load` returns, so no
    // collection is given.
    EXPECT_EQ(two[0].module_collection, std::nullopt);
}
