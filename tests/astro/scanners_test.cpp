#include "astro/scanners.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
namespace fs = std::filesystem;

namespace {

// Non-ASCII text every scanner must carry through untouched: accents, a CJK word, an emoji.
constexpr std::string_view wide = "Café 東京 🚀";

std::string with_wide(std::string_view pattern)
{
    std::string out;
    for (auto i = 0u; i < pattern.size(); ++i) {
        if (pattern[i] == '@')
            out += wide;
        else
            out += pattern[i];
    }
    return out;
}

std::vector<std::string> pieces(std::string_view text)
{
    std::vector<std::string> out;
    for (auto const piece : split_top_level(text))
        out.emplace_back(piece);
    return out;
}

}

TEST(StripComments, RemovesEveryKindOfCommentOutsideQuotes)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    Case const cases[] = {
        { "a/* x */b", "ab" },
        { "x = 'a // b' // c\nd", "x = 'a // b' \nd" },
        { R"(s = "a\"/*")", R"(s = "a\"/*")" },
        { "<!-- a --> b", " b" },
        { "/* open", "" },
        { "a / b", "a / b" },
        { "a < b", "a < b" },
        { "a/*/ b */c", "ac" },
        { "<!--> x --> y", " y" },
        { "// only", "" },
        { "`a /* b` /* c */", "`a /* b` " },
        { "'unclosed // stays", "'unclosed // stays" },
        { with_wide("t = '@' /* @ */ // @\n@"), with_wide("t = '@'  \n@") },
    };
    for (auto const& [input, expected] : cases)
        EXPECT_EQ(strip_comments(input), expected) << input;
}

TEST(FindWord, AcceptsOnlyWholeWords)
{
    EXPECT_EQ(find_word("siteTitle site $site site_1 (site)", "site"), (std::vector<std::size_t> { 10, 29 }));
    EXPECT_EQ(find_word("sitesite site", "site"), (std::vector<std::size_t> { 9 }));
    // Bytes of non-ASCII characters are not word characters.
    EXPECT_EQ(find_word("東京site🚀", "site"), (std::vector<std::size_t> { 6 }));
    EXPECT_TRUE(find_word("", "site").empty());
}

TEST(Brackets, ClosingBracketAndBraceBlock)
{
    std::string_view const call = "f(a, [b), c)";
    EXPECT_EQ(find_closing_bracket(call, 1), call.size());
    EXPECT_EQ(find_closing_bracket("(a ')' b) c", 0), 9u);
    EXPECT_EQ(find_closing_bracket("(\"a\\\")\" )", 0), 9u);
    EXPECT_EQ(find_closing_bracket("(open", 0), std::nullopt);

    EXPECT_EQ(find_brace_block("x = { a: '}' }", 0), " a: '");
    EXPECT_EQ(find_brace_block("a { b { c } d } e", 0), " b { c } d ");
    EXPECT_EQ(find_brace_block("no braces", 0), std::nullopt);
    EXPECT_EQ(find_brace_block("{ open", 0), std::nullopt);
    auto const wide_block = with_wide("x = { t: '@' }");
    EXPECT_EQ(find_brace_block(wide_block, 0), with_wide(" t: '@' "));
}

TEST(TopLevel, ColonAndSplit)
{
    EXPECT_EQ(find_top_level_colon("'a:b': c"), 5u);
    EXPECT_EQ(find_top_level_colon("{a: 1}: 2"), 6u);
    EXPECT_EQ(find_top_level_colon("none"), std::nullopt);

    EXPECT_EQ(pieces("a, {b, c}, 'd,e', "), (std::vector<std::string> { "a", " {b, c}", " 'd,e'", " " }));
    EXPECT_EQ(pieces(""), (std::vector<std::string> { "" }));
    EXPECT_EQ(pieces(R"('a\',b', c)"), (std::vector<std::string> { R"('a\',b')", " c" }));
    EXPECT_EQ(pieces(with_wide("'@', @")), (std::vector<std::string> { with_wide("'@'"), with_wide(" @") }));
}

TEST(Identifiers, UnicodeLettersDigitsUnderscoreDollar)
{
    for (auto const* yes : { "site", "_x", "$", "a1", "café", "東京", "ñ_$9" })
        EXPECT_TRUE(is_js_identifier(yes)) << yes;
    for (auto const* no : { "", "1a", "a-b", "a.b", "🚀", "a b" })
        EXPECT_FALSE(is_js_identifier(no)) << no;
    EXPECT_TRUE(is_json_extension("JSON"));
    EXPECT_FALSE(is_json_extension("jsonc"));
    EXPECT_FALSE(is_json_extension(std::nullopt));
}

TEST(Declares, FindsColumnZeroDeclarationBlocks)
{
    std::string const module = "export const site = {\n  title: 'x',\n};\nexport default site;\n";
    EXPECT_EQ(declares(module, "site"), "export const site = {\n  title: 'x',\n};\n");
    EXPECT_EQ(declares(module, "default"), "export default site;\n");

    struct Case {
        std::string_view line;
        bool declares_site;
    };
    Case const cases[] = {
        { "const site = 1\n", true },
        { "export const site: Config = {}\n", true },
        { "export async function site() {}\n", true },
        { "function* site() {}\n", true },
        { "let site\n", true },
        { "  const site = 1\n", false },
        { "const siteUrl = 1\n", false },
        { "export { site }\n", false },
        { "// const site = 1\n", false },
    };
    for (auto const& [line, expected] : cases)
        EXPECT_EQ(declares(line, "site").has_value(), expected) << line;
    EXPECT_EQ(declares(with_wide("const name = '@'\n  more @\nconst other = 1\n"), "name"),
        with_wide("const name = '@'\n  more @\n"));
}

TEST(ExportedValueExpr, TakesTheAssignedExpression)
{
    EXPECT_EQ(exported_value_expr("export const base = '/docs';;"), "'/docs'");
    EXPECT_EQ(exported_value_expr("const ok = a >= b"), "a >= b");
    EXPECT_EQ(exported_value_expr("let x"), std::nullopt);
    EXPECT_EQ(exported_value_expr("export default defineConfig({});\n"), "defineConfig({})");
    EXPECT_EQ(exported_value_expr("const f = (a) => a == 1"), "(a) => a == 1");
    EXPECT_EQ(exported_value_expr(with_wide("const t = '@';")), with_wide("'@'"));
}

TEST(ObjectProperty, ReadsKeyedAndShorthandEntries)
{
    std::string_view const body = "title: 'A', 'base': \"/b\", site, ...rest";
    EXPECT_EQ(object_property(body, "base"), "\"/b\"");
    EXPECT_EQ(object_property(body, "site"), "site");
    EXPECT_EQ(object_property(body, "title"), "'A'");
    EXPECT_EQ(object_property(body, "rest"), std::nullopt);
    EXPECT_EQ(object_property(body, "...rest"), std::nullopt);
    EXPECT_EQ(object_property("nested: { a: 1, b: 2 }, b: 3", "b"), "3");
    EXPECT_EQ(object_property(with_wide("t: '@', u: 1"), "t"), with_wide("'@'"));
}

TEST(ImportBindings, ListsValueImportsInOrder)
{
    using B = ImportBinding;
    struct Case {
        std::string module;
        std::vector<ImportBinding> expected;
    };
    Case const cases[] = {
        { "import Foo, { a as b, type C, d } from './x';",
            { B { "Foo", "default", "./x" }, B { "b", "a", "./x" }, B { "d", "d", "./x" } } },
        { "import * as cfg from '../c.json'", { B { "cfg", "*", "../c.json" } } },
        { "import type { T } from 'y'", {} },
        { "import './side.css'", {} },
        { "x.import foo from 'z'", {} },
        { "const m = import('./lazy')", {} },
        { "const u = import.meta.url", {} },
        { "import a from \"a\"; import b from 'b'\n\timport c from 'c'",
            { B { "a", "default", "a" }, B { "b", "default", "b" }, B { "c", "default", "c" } } },
        { "import {\n  x,\n  y as z,\n} from './multi'", { B { "x", "x", "./multi" }, B { "z", "y", "./multi" } } },
        { "import * from './bad'", {} },
        { "import a from './unclosed", {} },
        { with_wide("import { café } from './@.ts'"), { B { "café", "café", with_wide("./@.ts") } } },
    };
    for (auto const& [module, expected] : cases)
        EXPECT_EQ(import_bindings(module), expected) << module;
}

TEST(AstroFrontmatter, TakesTheFencedScriptOfAstroFiles)
{
    EXPECT_EQ(astro_frontmatter("Card.ASTRO", "---\nconst a = 1; // c\n---\n<p/>"), "\nconst a = 1; \n");
    EXPECT_EQ(astro_frontmatter("a.astro", "\xEF\xBB\xBF\xEF\xBB\xBF  ---x\n---\n"), "x\n");
    EXPECT_EQ(astro_frontmatter("a.astro", "---\nconst a = 1;\n  ---  \nrest"), "\nconst a = 1;\n");
    EXPECT_EQ(astro_frontmatter("a.astro", "---\nno close"), "\nno close");
    EXPECT_EQ(astro_frontmatter("a.astro", "<p>no script</p> // x"), "<p>no script</p> ");
    EXPECT_EQ(astro_frontmatter("a.ts", "---\nconst a = 1 /* c */\n---"), "---\nconst a = 1 \n---");
    EXPECT_EQ(astro_frontmatter("a.astro", with_wide("---\nconst t = '@'\n---\n<h1>@</h1>")), with_wide("\nconst t = '@'\n"));
}

TEST(UnquoteJsString, ReadsOnlyPlainLiterals)
{
    struct Case {
        std::string_view input;
        std::optional<std::string> expected;
    };
    Case const cases[] = {
        { " 'abc' ", "abc" },
        { "`plain`", "plain" },
        { "`a ${y}`", std::nullopt },
        { R"('it\'s')", std::nullopt },
        { "'", std::nullopt },
        { "\"a'", std::nullopt },
        { R"('a\nb')", "a\\nb" },
        { "\"\"", "" },
        { "name", std::nullopt },
    };
    for (auto const& [input, expected] : cases)
        EXPECT_EQ(unquote_js_string(input), expected) << input;
    EXPECT_EQ(unquote_js_string(with_wide("'@'")), std::string(wide));
}

TEST(FirstExistingFile, TakesTheFirstRegularFile)
{
    velk::test::TempFolder root;
    fs::create_directories(root / "astro.config.mjs");
    velk::test::write_text(root / "astro.config.js", "");
    velk::test::write_text(root / "astro.config.cts", "");
    EXPECT_EQ(first_existing_file(root.path(), astro_config_candidates), (root / "astro.config.js").string());
    fs::create_symlink("astro.config.cts", root / "astro.config.ts");
    EXPECT_EQ(first_existing_file(root.path(), astro_config_candidates), (root / "astro.config.ts").string());
    EXPECT_EQ(first_existing_file(root.path(), site_config_candidates), std::nullopt);
}
