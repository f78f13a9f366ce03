#include "astro/site_config.hpp"
#include "astro/site_config_patch.hpp"
#include "astro_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

using namespace velk::astro;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

ConfigField field(std::string key, std::string kind, std::string value, std::string quote, std::string placement)
{
    return { std::move(key), { std::move(kind), std::move(value), std::move(quote) }, std::move(placement) };
}

}

TEST(ConfigGrammar, MarkerKeys)
{
    EXPECT_EQ(config_marker_key("x: 1, // [CONFIG:SHOW_X]"), "SHOW_X");
    EXPECT_EQ(config_marker_key("// [CONFIG:] [CONFIG:B]"), std::nullopt);
    EXPECT_EQ(config_marker_key("// [CONFIG:A-B]"), std::nullopt);
    EXPECT_EQ(config_marker_key("// [CONFIG:A B]"), std::nullopt);
    EXPECT_EQ(config_marker_key("// [CONFIG:OPEN"), std::nullopt);
}

TEST(ConfigGrammar, ValueLiterals)
{
    struct Case {
        std::string_view line;
        std::optional<ConfigValue> expected;
    };
    Case const cases[] = {
        { "  show: true, // c", ConfigValue { "bool", "true", "none" } },
        { "count: -0.5,", ConfigValue { "number", "-0.5", "none" } },
        { "count: .5", ConfigValue { "number", ".5", "none" } },
        { "count: 5.", ConfigValue { "number", "5.", "none" } },
        { "url: 'https://a.example/x', // [CONFIG:URL]", ConfigValue { "string", "https://a.example/x", "single" } },
        { R"(t: 'it\'s "so"')", ConfigValue { "string", R"(it's "so")", "single" } },
        { R"(t: "a\\b\n\q")", ConfigValue { "string", "a\\b\n\\q", "double" } },
        { "t: 'Café 東京 🚀',\r", ConfigValue { "string", "Café 東京 🚀", "single" } },
        { "a.b[0]_c: 1", ConfigValue { "number", "1", "none" } },
        { R"(t: "a"b")", std::nullopt },
        { R"(t: 'a\')", std::nullopt },
        { "'quoted': 1", std::nullopt },
        { "n: 1e3", std::nullopt },
        { "n: 0x10", std::nullopt },
        { "n: 1_000", std::nullopt },
        { "n: 1.2.3", std::nullopt },
        { "n: -", std::nullopt },
        { "t: `tpl`", std::nullopt },
        { "t: null", std::nullopt },
        { "t: other", std::nullopt },
        { "no colon", std::nullopt },
    };
    for (auto const& [line, expected] : cases)
        EXPECT_EQ(parse_config_value_line(line), expected) << line;
}

TEST(ConfigGrammar, CollectsInlineAndAboveFields)
{
    std::string const text = "export const SITE = {\n"
                             "  title: 'Café', // [CONFIG:TITLE]\n"
                             "  // [CONFIG:SHOW]\n"
                             "\n"
                             "  // note\n"
                             "  show: true,\r\n"
                             "  // [CONFIG:TOO_FAR]\n"
                             "\n"
                             "  // a\n"
                             "  // b\n"
                             "  far: 1,\n"
                             "  url: \"https://x.example//y\", /* [CONFIG:BLOCK] */\n"
                             "  next: 2,\n"
                             "  title: 'Later', // [CONFIG:TITLE]\n"
                             "};\n";
    EXPECT_EQ(collect_config_fields(text), (std::vector<ConfigField> {
                                               field("TITLE", "string", "Later", "single", "inline"),
                                               field("SHOW", "bool", "true", "none", "above"),
                                               field("BLOCK", "number", "2", "none", "above"),
                                           }));
}

class SiteConfigFiles : public ::testing::Test {
protected:
    void SetUp() override { write_text(root / "astro.config.mjs", ""); }

    velk::test::TempFolder root;
};

TEST_F(SiteConfigFiles, ResolvesTheThreeConfigurations)
{
    velk::test::OpenProject open(root.path());
    auto paths = resolve_site_configs(root.path(), root.path(), std::nullopt);
    ASSERT_TRUE(paths) << paths.error();
    EXPECT_EQ(nlohmann::json(*paths), nlohmann::json::parse(R"({"siteConfig": null, "astroConfig": ")"
                                          + (root / "astro.config.mjs").string()
                                          + R"(", "contentConfig": null, "hasConfigMarkers": false})"));

    write_text(root / "src/config.ts", "x: 1 // [CONFIG:X]");
    write_text(root / "src/content/config.ts", "");
    write_text(root / "src/settings.ts", "");
    fs::create_directories(root / "src/folder.ts");
    velk::test::TempFolder outside;
    write_text(outside / "out.ts", "");
    paths = resolve_site_configs(root / "src", root.path(), " settings.ts ");
    EXPECT_EQ(paths->site_config, (root / "src/settings.ts").string());
    EXPECT_FALSE(paths->has_config_markers);
    for (auto const& rel : { std::string("folder.ts"), (outside / "out.ts").string(), std::string("../../x"), std::string("  ") }) {
        paths = resolve_site_configs(root / "src", root.path(), rel);
        EXPECT_EQ(paths->site_config, (root / "src/config.ts").string()) << rel;
        EXPECT_TRUE(paths->has_config_markers);
        EXPECT_EQ(paths->content_config, (root / "src/content/config.ts").string());
    }
    EXPECT_EQ(resolve_site_configs(outside.path(), root.path(), std::nullopt).error(), "That location is outside the open project.");
}

TEST_F(SiteConfigFiles, ScanRefusesWhatIsNoFileOfTheProject)
{
    velk::test::OpenProject open(root.path());
    velk::test::TempFolder outside;
    write_text(outside / "config.ts", "x: 1 // [CONFIG:X]");
    EXPECT_EQ(scan_site_config(outside / "config.ts").error(), "site config not found");
    EXPECT_EQ(scan_site_config(root.path()).error(), "site config not found");
    EXPECT_EQ(scan_site_config(root / "missing.ts").error(), "site config not found");
    write_text(root / "config.ts", "x: 1 // [CONFIG:X]\ny: '\xFF' // [CONFIG:Y]");
    EXPECT_EQ(scan_site_config(root / "config.ts").error(), "config.ts is not UTF-8 text.");
    write_text(root / "config.ts", "x: 1 // [CONFIG:X]\n");
    EXPECT_EQ(nlohmann::json(*scan_site_config(root / "config.ts")), nlohmann::json::parse(
        R"([{"key": "X", "valueKind": "number", "value": "1", "quoteStyle": "none", "placement": "inline"}])"));
}

class PatchSiteConfig : public SiteConfigFiles {
protected:
    // Patches one key of `before` and answers the file's new text, or the error.
    std::expected<std::string, std::string> patch(std::string_view before, std::string_view key, std::string_view value,
        std::string_view kind)
    {
        write_text(file, before);
        auto const patched = patch_site_config(file, key, value, kind);
        if (!patched)
            return std::unexpected(patched.error());
        return read_text(file);
    }

    fs::path file = root / "src/config.ts";
    velk::test::OpenProject open { root.path() };
};

TEST_F(PatchSiteConfig, RewritesOnlyTheValueToken)
{
    struct Case {
        std::string_view before, key, value, kind, after;
    };
    Case const cases[] = {
        { "  title: 'Old',   // [CONFIG:T] keep\r\n", "T", "It's", "string", "  title: 'It\\'s',   // [CONFIG:T] keep\r\n" },
        { "t: \"Old\" // [CONFIG:T]", "T", "say \"hi\"\\ \n\t\r", "string", "t: \"say \\\"hi\\\"\\\\ \\n\\t\\r\" // [CONFIG:T]" },
        { "t: 'a\\'b', // [CONFIG:T]\n", "T", "Café 東京 🚀", "string", "t: 'Café 東京 🚀', // [CONFIG:T]\n" },
        { "  // [CONFIG:SHOW]\n\n  show:  false ,  \n", "SHOW", "true", "bool", "  // [CONFIG:SHOW]\n\n  show:  true ,  \n" },
        { "n: -1.5, // [CONFIG:N]", "N", "+2.", "number", "n: +2., // [CONFIG:N]" },
        { "a: 1\nn: 3 // [CONFIG:N]\nb: 2\n", "N", "4", "number", "a: 1\nn: 4 // [CONFIG:N]\nb: 2\n" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(patch(c.before, c.key, c.value, c.kind), c.after) << c.before;
}

TEST_F(PatchSiteConfig, RefusesWithTheExactMessages)
{
    struct Case {
        std::string_view before, key, value, kind, message;
    };
    Case const cases[] = {
        { "b: true // [CONFIG:B]", "B", "True", "bool", "invalid bool value: True" },
        { "b: true // [CONFIG:B]", "B", " true", "bool", "invalid bool value:  true" },
        { "n: 1 // [CONFIG:N]", "N", "1e3", "number", "invalid number value: 1e3" },
        { "n: 1 // [CONFIG:N]", "N", "x", "string", "value kind mismatch for N: file has number, patch sent string" },
        { "n: 1 // [CONFIG:N]", "n", "2", "number", "no patchable [CONFIG:n] marker" },
        { "n: 1 // [CONFIG:N]", "OTHER", "2", "number", "no patchable [CONFIG:OTHER] marker" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(patch(c.before, c.key, c.value, c.kind), std::unexpected(std::string(c.message))) << c.message;
        EXPECT_EQ(read_text(file), c.before) << "nothing is written on a refusal";
    }
    velk::test::TempFolder outside;
    write_text(outside / "config.ts", "n: 1 // [CONFIG:N]");
    EXPECT_EQ(patch_site_config(outside / "config.ts", "N", "2", "number").error(), "site config not found");
    EXPECT_EQ(patch_site_config(root / "src", "N", "2", "number").error(), "site config not found");
}

TEST_F(PatchSiteConfig, KeepsTheFinalLineFeedAsItWas)
{
    EXPECT_EQ(patch("n: 1 // [CONFIG:N]\n", "N", "2", "number"), "n: 2 // [CONFIG:N]\n");
    EXPECT_EQ(patch("n: 1 // [CONFIG:N]", "N", "2", "number"), "n: 2 // [CONFIG:N]");
}

TEST_F(PatchSiteConfig, TheSameValueWritesNothing)
{
    write_text(file, "t: 'same' // [CONFIG:T]\n");
    auto const before = velk::test::stat_of(file);
    ASSERT_TRUE(patch_site_config(file, "T", "same", "string"));
    auto const after = velk::test::stat_of(file);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(PatchSiteConfig, AKeyMarkedTwiceRewritesTheFirstOccurrence)
{
    std::string const before = "a: 1 // [CONFIG:K]\n// [CONFIG:K]\nb: 2\n";
    write_text(file, before);
    EXPECT_EQ(scan_site_config(file)->front(), field("K", "number", "2", "none", "above"));
    // The field's placement is "above", so the inline occurrence is passed over.
    EXPECT_EQ(patch(before, "K", "9", "number"), "a: 1 // [CONFIG:K]\n// [CONFIG:K]\nb: 9\n");
}

// Each patch reads, edits and writes the whole file; patches of one file running at once must still
// keep every change.
TEST_F(PatchSiteConfig, QuickPatchesOfOneFileKeepEveryChange)
{
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += "  k" + std::to_string(i) + ": 0, // [CONFIG:K" + std::to_string(i) + "]\n";
    write_text(file, text);
    std::vector<std::jthread> patchers;
    for (int i = 0; i < 16; ++i)
        patchers.emplace_back([&, i] {
            for (int round = 1; round <= 5; ++round)
                EXPECT_TRUE(patch_site_config(file, "K" + std::to_string(i), std::to_string(round), "number"));
        });
    patchers.clear();
    std::string expected;
    for (int i = 0; i < 16; ++i)
        expected += "  k" + std::to_string(i) + ": 5, // [CONFIG:K" + std::to_string(i) + "]\n";
    EXPECT_EQ(read_text(file), expected);
}
