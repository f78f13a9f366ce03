/*
 * Checks the text-based detectors that judge what a page does with a collection. They answer
 * whether a page renders an entry itself, whether it hands all its props to a layout component
 * that does, and which collections its getCollection calls name. Most cases are short snippets in
 * tables, each true form next to near misses. The component test also needs files on disk, because
 * it follows an import to the component and judges that file in turn.
 */
#include "astro/page_detectors.hpp"
#include "astro/scanners.hpp"
#include "astro_support.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

TEST(RendersEntry, RecognisesRenderCallsAndContent)
{
    struct Case {
        // The script and the page text are judged separately: a render call or a destructured
        // `Content` counts in the script, a `Content` tag or member in the text. One of them is
        // enough.
        std::string script;
        std::string text;
        bool expected;
    };
    // White space, even a line break, may stand between `render` and its bracket. The false cases
    // hold the same words as part of longer names, as a member that is not called, or as plain
    // prose.
    Case const cases[] = {
        { "const { Content } = await render(post);", "", true },
        { "const r = await render\n  (entry);", "", true },
        { "const { Content: Body } = x;", "", true },
        { "", "<Content />", true },
        { "", "{post.Content}", true },
        { "const rendered = renderer(post); const x = post.render;", "<ContentList />", false },
        { "", "Content of the page", false },
        { "const MyContent = 1;", "<MyContent/>", false },
    };
    for (auto const& [script, text, expected] : cases)
        EXPECT_EQ(renders_entry(script, text), expected) << script << " | " << text;
}

TEST(RendersEntry, ReadsRealStarlightRoutePages)
{
    auto const routes = velk::test::astro_fixtures() / "@astrojs/starlight/routes";
    auto const common = velk::test::read_text(routes / "common.astro");
    auto const index = velk::test::read_text(routes / "static/index.astro");
    EXPECT_TRUE(renders_entry(astro_frontmatter(routes / "common.astro", common), common));
    // The whole file is passed as the text, frontmatter included, so this page must show no sign
    // of rendering in either part.
    EXPECT_FALSE(renders_entry(astro_frontmatter(routes / "static/index.astro", index), index));
}

TEST(SpreadsProps, FindsTheComponentTagThatPassesAllProps)
{
    struct Case {
        std::string text;
        bool expected;
    };
    // The name has to end where the tag name ends: `Wide`, `.Part` and even the non-ASCII `É` make
    // it another component. The spread must also come before the tag closes, so the one after `/>`
    // does not count. A wrong tag does not end the search, and a tag cut off before its `>` still
    // matches.
    Case const cases[] = {
        { "<PostLayout {...Astro.props} />", true },
        { "<PostLayout  {...Astro.props}/>", true },
        { "<PostLayout\n  title='x'\n  { ... Astro.props }\n/>", true },
        { "<PostLayoutWide {...Astro.props} />", false },
        { "<PostLayout.Part {...Astro.props} />", false },
        { "<PostLayoutÉ {...Astro.props} />", false },
        { "<PostLayout {...props} />", false },
        { "<PostLayout /> {...Astro.props}", false },
        { "<PostLayoutWide /><PostLayout {...Astro.props}>", true },
        { "<PostLayout {...Astro.props}", true },
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(spreads_props(text, "PostLayout"), expected) << text;
}

TEST(RendersThroughComponent, FollowsOnlyDefaultAstroImportsThatGetAllProps)
{
    velk::test::TempFolder root;
    // Post renders in its script and Tag only in its template, while List renders nothing. The
    // components must therefore be judged on both parts.
    write_text(root / "src/layouts/Post.astro", "---\nconst { Content } = await render(Astro.props.post);\n---\n");
    write_text(root / "src/layouts/List.astro", "---\nconst { posts } = Astro.props;\n---\n<ul></ul>");
    write_text(root / "src/layouts/Tag.astro", "---\n---\n<Content />");
    // This folder is never created; it only anchors the relative imports. From `src/pages/blog`,
    // `../../layouts/Post.astro` leads to `src/layouts/Post.astro`.
    auto const folder = root / "src/pages/blog";
    velk::test::OpenProject open(root.path());

    struct Case {
        std::string script;
        std::string text;
        bool expected;
    };
    // The template is searched for the local name of the import, which is why `P` works for
    // Post.astro. A named import, a missing file, a specifier that no alias resolves or a single
    // passed prop is not enough.
    Case const cases[] = {
        { "import PostLayout from '../../layouts/Post.astro';", "<PostLayout {...Astro.props} />", true },
        { "import P from '../../layouts/Post.astro';", "<P title='x' {...Astro.props}></P>", true },
        { "import PostLayout from '../../layouts/Tag.astro';", "<PostLayout {...Astro.props} />", true },
        { "import PostLayout from '../../layouts/List.astro';", "<PostLayout {...Astro.props} />", false },
        { "import PostLayout from '../../layouts/Post.astro';", "<PostLayout post={post} />", false },
        { "import { PostLayout } from '../../layouts/Post.astro';", "<PostLayout {...Astro.props} />", false },
        { "import PostLayout from '../../layouts/Missing.astro';", "<PostLayout {...Astro.props} />", false },
        { "import PostLayout from '@theme/Post.astro';", "<PostLayout {...Astro.props} />", false },
    };
    for (auto const& [script, text, expected] : cases)
        EXPECT_EQ(renders_through_component(import_bindings(script), text, folder, root.path(), {}), expected)
            << script << " | " << text;
}

TEST(CollectionCalls, ReadsLiteralAndVariableCollectionNames)
{
    using Names = std::vector<std::string>;
    struct Case {
        std::string text;
        Names expected;
    };
    // A variable is followed to its string value, either a constant or the default of a parameter;
    // when `c` is declared twice, the later value `b` is used. The `==` comparisons must not pass
    // for assignments, and the `>` of `=>` inside a parameter type must not end that type early. A
    // template string with `${x}` has no fixed value and gives nothing. Repeated names are kept
    // once, in the order first seen.
    Case const cases[] = {
        { R"(getCollection("blog"))", { "blog" } },
        { "getCollection('blog', ({ data }) => !data.hidden)", { "blog" } },
        { R"(getCollection<"blog">("blog"))", { "blog" } },
        { "getCollection<Map<string, X>>( `blog` )", { "blog" } },
        { "getCollection(`blog-${x}`)", {} },
        { "getCollection('')", {} },
        { "getCollection('docs'); getCollection(\"blog\"); getCollection('docs')", { "docs", "blog" } },
        { "export async function getPosts(name: string = \"posts\") { return getCollection(name); }", { "posts" } },
        { "function getPosts(collection = 'blog') { return getCollection(collection) }", { "blog" } },
        { "const f = (name: CollectionKey = \"docs\") => getCollection(name, (e) => e)", { "docs" } },
        { "const f = (name: Record<string, (a: number) => void> = \"docs\") => getCollection(name)", { "docs" } },
        { "const collection = \"blog\";\nconst all = await getCollection(collection);", { "blog" } },
        { "const c = 'a';\nlet c = 'b';\ngetCollection(c)", { "b" } },
        { "const c = 'a';\nif (c == 'x') {}\ngetCollection(c)", { "a" } },
        { "if (name == \"posts\") getCollection(name)", {} },
        { "getCollection(name.value)", {} },
        { "getCollection(kind)", {} },
        { "getCollectionEntries('blog'); mygetCollection('x')", {} },
        { "getCollection<'blog'", {} },
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(collection_calls(text), expected) << text;
}
