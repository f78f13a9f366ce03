/*
 * Exercises the evaluator that works values out of JavaScript and TypeScript configuration text,
 * along with the text helpers for ternaries, object keys and integration settings. The fixture
 * gives its tests a temporary project root, and its helpers strip the comments from a module text
 * and pass the rest on with the expression and a context built from that root. Two empty results
 * are kept apart: std::nullopt means that no value could be worked out, while JSON null means that
 * the value is known to be null or absent.
 */
#include "astro/config_eval.hpp"
#include "astro/scanners.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using nlohmann::json;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class ConfigEval : public ::testing::Test {
protected:
    // Evaluates `expression` in a module of the given text that sits in the project root.
    std::optional<json> eval(std::string_view expression, std::string_view module_text = "")
    {
        auto const stripped = strip_comments(module_text);
        return config_eval(expression, { stripped, root.path() }, context(), 0);
    }
    std::optional<json> walk(std::string_view expression, std::vector<std::string> const& path, std::string_view module_text)
    {
        auto const stripped = strip_comments(module_text);
        return config_walk(expression, path, { stripped, root.path() }, context(), 0);
    }
    // Reads the aliases anew on every call, so a tsconfig.json that a test writes into the root
    // takes effect as long as it is written before the evaluation.
    EvalContext context() { return { root.path(), read_tsconfig_aliases(root.path()) }; }

    velk::test::TempFolder root;
};

}

TEST_F(ConfigEval, Literals)
{
    struct Case {
        std::string_view expression;
        // An empty optional and an optional that holds JSON null compare unequal, so a row can
        // tell "no answer" from "the answer is null".
        std::optional<json> expected;
    };
    // Numbers that JSON cannot hold give no answer: 1e999 overflows a double, just as Infinity and
    // NaN have no JSON form. Hex, separators and bigint are valid JavaScript but are not read
    // either. Chained ternaries group to the right: in `0 ? 'a' : 1 ? 'b' : 'c'` the 0 is falsy,
    // which leaves `1 ? 'b' : 'c'` and so 'b'.
    Case const cases[] = {
        { "'/docs' as const;", json("/docs") },
        { "`plain`", json("plain") },
        { "`a ${b}`", std::nullopt },
        { "undefined", json(nullptr) },
        { "null", json(nullptr) },
        { "true", json(true) },
        { "1e3", json(1000.0) },
        { "-0.5", json(-0.5) },
        { "Infinity", std::nullopt },
        { "NaN", std::nullopt },
        { "0x10", std::nullopt },
        { "1_000", std::nullopt },
        { "10n", std::nullopt },
        { "1e999", std::nullopt },
        { "true ? 'a' : 'b'", json("a") },
        { "'' ? 'a' : 'b'", json("b") },
        { "0 ? 'a' : 1 ? 'b' : 'c'", json("b") },
        { "!''", json(true) },
        { "!'x'", json(false) },
        { "unknown", std::nullopt },
        { "a()", std::nullopt },
        { "'Café 東京 🚀'", json("Café 東京 🚀") },
    };
    for (auto const& [expression, expected] : cases)
        EXPECT_EQ(eval(expression), expected) << expression;
}

TEST_F(ConfigEval, FollowsDeclarationsAndDestructuring)
{
    EXPECT_EQ(eval("isProd ? 'always' : 'never'", "const isProd = true\n"), json("always"));
    // The empty string is falsy as in JavaScript, so the same expression now takes its second
    // branch.
    EXPECT_EQ(eval("isProd ? 'always' : 'never'", "const isProd = ''\n"), json("never"));
    EXPECT_EQ(eval("!hidden", "const hidden = 'yes'\n"), json(false));
    // The environment is not known from the text, so the condition stays open and neither branch
    // is picked.
    EXPECT_EQ(eval("cond ? 'a' : 'b'", "const cond = process.env.X\n"), std::nullopt);
    // A destructured name inside a function stands for the property it reads.
    std::string_view const module = "const settings = { site: 'https://a.example' }\n"
                                    "export default function f() {\n  const { site, base: b = '/' } = settings;\n  return site\n}\n";
    EXPECT_EQ(eval("site", module), json("https://a.example"));
    // The local name b maps back to the property base that it renames, and the default '/' is not
    // part of the result.
    EXPECT_EQ(local_binding_expr(module, "b"), "settings.base");
    // Constants that refer to each other end as nothing once the depth limit is reached.
    EXPECT_EQ(eval("a", "const a = b;\nconst b = a;\n"), std::nullopt);
    // The cycle can also run through a spread: a.x leads to b, whose only content is a again.
    EXPECT_EQ(eval("a.x", "const a = { x: b };\nconst b = { ...a };\n"), std::nullopt);
}

TEST_F(ConfigEval, WalksObjectLiteralsCallsAndSpreads)
{
    std::string_view const module = "const base = { trailingSlash: 'never', site: 'https://base.example' }\n"
                                    "const x = 'https://x.example'\n"
                                    "export default defineConfig({ ...base, site: x, nested: { deep: 'd' } })\n";
    // The expression is a view into the stripped text, which must outlive it.
    auto const stripped = strip_comments(module);
    // The name "default" looks up the default export. Both results are dereferenced unchecked, so
    // the module text has to contain one.
    auto const config = *exported_value_expr(*declares(stripped, "default"));
    // The key written after the spread wins over the site that ...base brings along, and its value
    // x is followed to its declaration.
    EXPECT_EQ(walk(config, { "site" }, module), json("https://x.example"));
    EXPECT_EQ(walk(config, { "trailingSlash" }, module), json("never"));
    EXPECT_EQ(walk(config, { "nested", "deep" }, module), json("d"));
    EXPECT_EQ(walk(config, { "missing" }, module), std::nullopt);
    // A plain literal without the key is known to lack it, which gives null. The configuration in
    // the check before contains a call and a spread, and there a missing key stays undecided.
    EXPECT_EQ(walk("{ a: 1 }", { "missing" }, module), json(nullptr));
    // An identifier with a path is evaluated as the dotted name.
    EXPECT_EQ(walk("base", { "site" }, module), json("https://base.example"));
}

TEST_F(ConfigEval, FollowsImportsIntoModulesAndJson)
{
    write_text(root / "src/consts.ts", "export const SITE = {\n  url: 'https://site.example',\n};\n");
    write_text(root / "site.json", R"({"site": "https://json.example", "nested": {"a": [1, 2]}})");
    // The comment and the trailing commas are not strict JSON, yet the alias must still be read:
    // '@/consts' becomes ./src/consts, the same module that the relative import names.
    write_text(root / "tsconfig.json", "{\n // aliases\n \"compilerOptions\": {\"paths\": {\"@/*\": [\"./src/*\"],},},\n}");
    std::string_view const module = "import { SITE } from './src/consts';\n"
                                    "import { SITE as ALIASED } from '@/consts';\n"
                                    "import config from './site.json';\n"
                                    "import * as cfg from './site.json';\n";
    EXPECT_EQ(eval("SITE.url", module), json("https://site.example"));
    EXPECT_EQ(eval("ALIASED.url", module), json("https://site.example"));
    EXPECT_EQ(eval("SITE.missing", module), json(nullptr));
    EXPECT_EQ(eval("config.site", module), json("https://json.example"));
    EXPECT_EQ(eval("cfg.site", module), json("https://json.example"));
    EXPECT_EQ(eval("config.nested.a", module), json::parse("[1, 2]"));
    // The site is a string, so a property below it is known to be absent and gives null, like a
    // missing key of a known object.
    EXPECT_EQ(eval("config.site.deeper", module), json(nullptr));
    // A namespace has no value as a whole, although its single properties can be read.
    EXPECT_EQ(eval("cfg", module), std::nullopt);
    EXPECT_EQ(eval("X", "import X from './nowhere'\n"), std::nullopt);
}

TEST_F(ConfigEval, ImportsThatReferToEachOtherEndWithoutHanging)
{
    write_text(root / "a.ts", "import { b } from './b';\nexport const a = b;\n");
    write_text(root / "b.ts", "import { a } from './a';\nexport const b = a;\n");
    // The lookup runs from a.ts to b.ts and back to a.ts without meeting a literal, so it has to
    // end with no value.
    EXPECT_EQ(eval("a", "import { a } from './a'\n"), std::nullopt);
}

TEST(SplitTernary, SkipsOptionalChainingAndNests)
{
    using T = std::tuple<std::string_view, std::string_view, std::string_view>;
    EXPECT_EQ(split_ternary("a ? b : c"), (T { "a ", " b ", " c" }));
    EXPECT_EQ(split_ternary("a?.b ?? c ? d : e"), (T { "a?.b ?? c ", " d ", " e" }));
    // The inner question mark claims the first colon, so the outer ternary splits at the second
    // one.
    EXPECT_EQ(split_ternary("a ? b ? c : d : e"), (T { "a ", " b ? c : d ", " e" }));
    // Marks inside quotes or parentheses are passed over, and a colon ahead of the question mark
    // stays in the condition.
    EXPECT_EQ(split_ternary("x: a ? '?:' : (c ? d : e)"), (T { "x: a ", " '?:' ", " (c ? d : e)" }));
    EXPECT_EQ(split_ternary("a ?? b"), std::nullopt);
}

TEST(ConfigKeyExpr, FindsTheExpressionOfAnObjectEntry)
{
    // The text needs no enclosing braces, and the value ends at the comma that follows it.
    EXPECT_EQ(config_key_expr("build: { format: 'file' }, trailingSlash: \"never\",", "trailingSlash"), "\"never\"");
    EXPECT_EQ(config_key_expr("{ trailingSlash }", "trailingSlash"), "trailingSlash");
    // A quoted key is not matched here.
    EXPECT_EQ(config_key_expr("{ \"trailingSlash\": \"never\" }", "trailingSlash"), std::nullopt);
    // The comma inside the call's parentheses does not end the value.
    EXPECT_EQ(config_key_expr("{ site: f(a, b), base: '/' }", "site"), "f(a, b)");
    // The key is found below the top level as well.
    EXPECT_EQ(config_key_expr("{ a: { site: 'x' } }", "site"), "'x'");
    EXPECT_EQ(config_key_expr("const site = 1", "site"), std::nullopt);
}

TEST(IntegrationSetting, ReadsTheValueATheme)
{
    velk::test::TempFolder root;
    write_text(root / "src/integration.ts",
        "export default function theme(opts) {\n  return { hooks: { 'astro:config:setup': ({ updateConfig }) => {\n"
        "    updateConfig({ site: opts.site, trailingSlash: opts.slash ? 'always' : 'never' });\n  } } };\n}\n");
    write_text(root / "theme.yaml", "site:\n  site: https://theme.example\n  trailingSlash: true\nslash: x\n");
    auto const config = strip_comments("import theme from './src/integration';\n"
                                       "export default defineConfig({ integrations: [theme({ config: './theme.yaml' })] });\n");
    EvalContext const context { root.path(), {} };
    auto const site = integration_setting(config, "site", context);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->value, json("https://theme.example"));
    EXPECT_EQ(site->expression, "opts.site");
    auto const slash = integration_setting(config, "trailingSlash", context);
    ASSERT_TRUE(slash);
    // The value is the raw one from the YAML file, not the outcome of the ternary, and the
    // expression comes back beside it. Here true and `opts.slash ? 'always' : 'never'` have yet to
    // be combined.
    EXPECT_EQ(slash->value, json(true));
    EXPECT_EQ(slash->expression, "opts.slash ? 'always' : 'never'");
    // The integration never passes base to updateConfig, so there is no setting to report.
    EXPECT_EQ(integration_setting(config, "base", context), std::nullopt);
}
