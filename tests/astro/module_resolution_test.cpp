/*
 * Checks how an import specifier in a site is turned into a file of that site. One group reads
 * path aliases out of tsconfig.json text, including the step that blanks out comments and trailing
 * commas before parsing. Another normalises paths without touching the disk. The ResolveImport
 * tests then create real files and links and resolve specifiers against them, passing by hand the
 * kind of prefix and target pairs that read_tsconfig_aliases returns.
 */
#include "astro/module_resolution.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// The aliases are read from a project folder and not from a string, so the text has to be written
// out as its tsconfig.json first.
std::vector<PathAlias> aliases_of(std::string_view tsconfig)
{
    velk::test::TempFolder root;
    write_text(root / "tsconfig.json", tsconfig);
    return read_tsconfig_aliases(root.path());
}

}

TEST(TsconfigAliases, ReadsBaseUrlAndPathsLongestTargetFirst)
{
    // A base URL becomes an alias for `*`, without the leading `./`. For `.` the target is empty,
    // meaning the project root.
    EXPECT_EQ(aliases_of(R"({"compilerOptions": {"baseUrl": "./src/"}})"), (std::vector<PathAlias> { { "*", "src/" } }));
    EXPECT_EQ(aliases_of(R"({"compilerOptions": {"baseUrl": "."}})"), (std::vector<PathAlias> { { "*", "" } }));
    EXPECT_EQ(aliases_of(R"({"compilerOptions": {"paths": {
        "@/*": ["./src/*"], "~config": ["src/config.ts"], "bad/*": ["src/x"], "empty": [], "num": [1]}}})"),
        (std::vector<PathAlias> { { "~config", "src/config.ts" }, { "@/", "src/" } }));
    EXPECT_TRUE(aliases_of("").empty());
    // Broken or unexpected content gives an empty list, so a site with a bad tsconfig.json only
    // loses its aliases.
    EXPECT_TRUE(aliases_of("{ not json").empty());
    EXPECT_TRUE(aliases_of(R"({"compilerOptions": []})").empty());
}

// TypeScript reads tsconfig.json with comments of both kinds and trailing commas; a site written that way
// must not lose its aliases.
TEST(TsconfigAliases, ReadsCommentsAndTrailingCommasAsTypeScriptDoes)
{
    struct Case {
        std::string_view name;
        std::string_view text;
    };
    // The last case has `//` and `,}` inside a string. Cutting there would break the JSON and lose
    // the alias.
    Case const cases[] = {
        { "leading line comment", "// config\n{\"compilerOptions\": {\"paths\": {\"@c/*\": [\"src/c/*\"]}}}" },
        { "block comment", "/* a\n b */ {\"compilerOptions\": {\"paths\": {\"@c/*\": [\"src/c/*\"]}}}" },
        { "trailing commas", "{\"compilerOptions\": {\"paths\": {\"@c/*\": [\"src/c/*\",],},},}" },
        { "comment after a trailing comma", "{\"compilerOptions\": {\"paths\": {\"@c/*\": [\"src/c/*\"], // x\n}}}" },
        { "comment markers inside strings", "{\"compilerOptions\": {\"paths\": {\"@c/*\": [\"src/c/*\"]}}, \"x\": \"a//b,}\"}" },
    };
    for (auto const& [name, text] : cases)
        EXPECT_EQ(aliases_of(text), (std::vector<PathAlias> { { "@c/", "src/c/" } })) << name;
}

TEST(JsoncToJson, KeepsStringsAndLineCount)
{
    // Removed characters become spaces, so `2,]` turns into `2 ]` and the text keeps its length,
    // while the `, }` inside the string stays.
    EXPECT_EQ(jsonc_to_json(R"({"a": "x, }", "b": [1, 2,],})"), R"({"a": "x, }", "b": [1, 2 ] })");
    // The escaped quote does not end the string, so the `//` after it is still text. The real
    // comment becomes four spaces and its newline stays.
    EXPECT_EQ(jsonc_to_json("{\"a\": \"\\\"//\"} // c\n"), "{\"a\": \"\\\"//\"}     \n");
    EXPECT_EQ(jsonc_to_json("/*\n*/{}"), "  \n  {}");
    // The comma counts as trailing although a comment stands between it and the bracket.
    EXPECT_EQ(jsonc_to_json("[1, /* c */ ]"), "[1          ]");
}

TEST(NormalizeLexically, DropsDotsWithoutTheDisk)
{
    EXPECT_EQ(normalize_lexically("/a/./b/../c"), fs::path("/a/c"));
    // At the root there is nothing left to climb, so further `..` parts are dropped.
    EXPECT_EQ(normalize_lexically("/../../x"), fs::path("/x"));
    // The trailing slash has to go too, because std::filesystem treats `/a/b/` and `/a/b` as
    // different paths.
    EXPECT_EQ(normalize_lexically("/a//b/"), fs::path("/a/b"));
}

class ResolveImport : public ::testing::Test {
protected:
    // `from` is the folder that holds the importing file, not the file itself. The project root is
    // the temporary folder in each call.
    std::optional<std::string> resolve(std::string_view specifier, fs::path const& from, std::vector<PathAlias> const& aliases = {})
    {
        return resolve_import(specifier, from, root.path(), aliases);
    }
    std::string at(std::string_view rel) { return (root / rel).string(); }

    velk::test::TempFolder root;
};

TEST_F(ResolveImport, TriesExtensionsSwapsAndIndexFiles)
{
    write_text(root / "config.ts", "");
    EXPECT_EQ(resolve("./config", root.path()), at("config.ts"));
    EXPECT_EQ(resolve("./config.js", root.path()), at("config.ts"));
    // The file has to go first, or `./config` would still find it and the index file would never
    // be tried.
    fs::remove(root / "config.ts");
    write_text(root / "config/index.ts", "");
    EXPECT_EQ(resolve("./config", root.path()), at("config/index.ts"));
    // A folder named like a module is no file: the next candidate is taken.
    fs::create_directories(root / "x.ts");
    write_text(root / "x.mts", "");
    EXPECT_EQ(resolve("./x", root.path()), at("x.mts"));
    write_text(root / "src/site.ts", "");
    // A leading slash means the project root, neither the importing folder nor the root of the
    // disk.
    EXPECT_EQ(resolve("/src/site", root / "src/deep"), at("src/site.ts"));
    EXPECT_EQ(resolve("./missing", root.path()), std::nullopt);
}

TEST_F(ResolveImport, FollowsAliasesAndBaseUrl)
{
    write_text(root / "src/consts.ts", "");
    write_text(root / "src/index.ts", "");
    write_text(root / "config.ts", "");
    std::vector<PathAlias> const aliases { { "@/", "src/" } };
    EXPECT_EQ(resolve("@/consts", root.path(), aliases), at("src/consts.ts"));
    // Nothing is left after the prefix, so the target folder itself is resolved and its index file
    // found.
    EXPECT_EQ(resolve("@/", root.path(), aliases), at("src/index.ts"));
    // A bare name is looked up in the project only through the `*` alias; the next line drops the
    // alias and finds nothing.
    EXPECT_EQ(resolve("config", root.path(), { { "*", "" } }), at("config.ts"));
    EXPECT_EQ(resolve("config", root.path()), std::nullopt);
    // Built-in modules give no file even though `*` matches their names too.
    EXPECT_EQ(resolve("astro:content", root.path(), { { "*", "" } }), std::nullopt);
    EXPECT_EQ(resolve("node:path", root.path(), { { "*", "" } }), std::nullopt);
    // A specifier that looks absolute after the alias stays inside the alias target.
    EXPECT_EQ(resolve("@//consts", root.path(), aliases), at("src/consts.ts"));
}

TEST_F(ResolveImport, NeverLeavesTheProject)
{
    velk::test::TempFolder outside;
    write_text(outside / "secret.ts", "");
    fs::create_directories(root / "sub");
    auto const climb = fs::relative(outside / "secret.ts", root / "sub").string();
    // Makes sure that the climbing path really reaches the file, so the nullopt below comes from
    // the project boundary and not from a wrong path.
    ASSERT_TRUE(fs::exists(root / "sub" / climb));
    EXPECT_EQ(resolve("./" + climb, root / "sub"), std::nullopt);
    EXPECT_EQ(resolve("../../outside", root / "sub"), std::nullopt);
    // The alias target itself climbs out with `..`, and the same limit applies to it.
    EXPECT_EQ(resolve("@x/secret", root.path(), { { "@x/", "../" + outside.path().filename().string() + "/" } }), std::nullopt);

    // A link inside the project that leads outside is not followed; one that stays inside is.
    fs::create_symlink(outside / "secret.ts", root / "linked.ts");
    EXPECT_EQ(resolve("./linked", root.path()), std::nullopt);
    write_text(root / "real.ts", "");
    fs::create_symlink(root / "real.ts", root / "inner.ts");
    // The result is the path of the link, not of `real.ts` behind it.
    EXPECT_EQ(resolve("./inner", root.path()), at("inner.ts"));
    fs::create_directory_symlink(outside.path(), root / "linkdir");
    // Here the link is a folder in the middle of the path, while the last part is an ordinary
    // file.
    EXPECT_EQ(resolve("./linkdir/secret", root.path()), std::nullopt);
}
