/*
 * Builds small site folders on disk and checks which theme is recognised in them, from which
 * source, at which version and with which user-owned paths. Table rows go through detect_site into
 * detect, and the result is compared as JSON text plus, where a row gives one, the list of user
 * paths. The version lookup and the package reader are also called directly, to pin their limits
 * on length and size. The last test goes through theme_detect, which depends on the open project
 * scope; that scope outlives a single call, so the test clears it before it starts and again at
 * its end.
 */
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/site_files.hpp"
#include "vault/scope.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::theme_update;
using nlohmann::json;
using velk::test::TempFolder;
using velk::test::write_text;

namespace {

// Describes one site folder. An empty optional means the file is not created at all, which is a
// different case from a file with unusable content such as "not json".
struct Site {
    char const* name;
    std::optional<std::string> package;
    std::optional<std::string> script;
    std::optional<std::string> version_file;
    std::optional<std::string> choice;
};

// The site's name becomes its folder below `temp`. Rows share one temporary folder, so names must
// be unique within a test, or files written for one row would still be there for the next.
std::optional<Theme> detect_site(Site const& site, TempFolder const& temp)
{
    auto const root = temp / site.name;
    // Needed for rows that write no file: the "empty-folder" case must give detect a real but
    // empty folder.
    std::filesystem::create_directories(root);
    if (site.package)
        write_text(root / "package.json", *site.package);
    if (site.script)
        write_text(root / "scripts/update.mjs", *site.script);
    if (site.version_file)
        write_text(root / "VERSION", *site.version_file);
    return detect(root, site.choice);
}

// Appends the five paths that are expected after every theme's own list. The order counts, because
// the lists are compared as vectors, and duplicates stay: a list that already names ".env*" ends
// up with it twice.
std::vector<std::string> always(std::vector<std::string> first)
{
    first.insert(first.end(), { "src/themes/custom", "README.md", ".github", ".vscode", ".env*" });
    return first;
}

std::vector<std::string> const vintor_user = always({ "src/content", "public/assets", "public/favicon.ico",
    "public/vintor-icon.svg", "public/vintor-icon-light.svg", "public/apple-touch-icon.png", ".env", ".env.local",
    ".env.production" });

}

// The rows pin the precedence: an explicit choice, then the manifest in package.json, then the
// update script, then the package name. "off" yields nothing even though the package is a known
// theme, while an unknown choice is ignored and the search goes on to the manifest.
TEST(Detect, FindsTheThemeByChoiceManifestScriptAndName)
{
    // Built-in themes are expected at themes.velk.dev, so the release host must not come from the
    // environment the tests happen to run in.
    velk::test::ScopedEnv host("VELK_TEST_RELEASE_HOST", nullptr);
    TempFolder temp;
    // An empty `expected` means that no theme may be found. An empty `user` optional only skips
    // the comparison of user paths; it does not claim that the list is empty.
    struct Row {
        Site site;
        std::optional<json> expected; // the interface's JSON form
        std::optional<std::vector<std::string>> user;
    };
    std::string const brevin_package = R"({"name": "brevin", "version": "3.2.0"})";
    // The source has a slash at both ends, yet the expected repository is "acme/fancy-theme". The
    // display name comes from the part after the slash in the package name, with "_" and "-" as
    // spaces and a capital first letter: "Fancy theme pro".
    std::string const manifest_package
        = R"({"name":"acme/fancy_theme-pro","version":"1.0.0","astroTheme":{"source":"github:/acme/fancy-theme/"}})";
    Row const rows[] = {
        { { "off", brevin_package, {}, {}, "off" }, std::nullopt, {} },
        { { "choice", manifest_package, {}, {}, "vintor" },
            json { { "id", "vintor" }, { "name", "Vintor" },
                { "source", { { "kind", "host" }, { "host", "themes.velk.dev" }, { "product", "vintor" } } },
                { "version", "1.0.0" }, { "foundBy", "choice" } },
            vintor_user },
        { { "unknown-choice", manifest_package, {}, {}, "nonesuch" },
            json { { "id", "acme/fancy_theme-pro" }, { "name", "Fancy theme pro" },
                { "source", { { "kind", "github" }, { "repo", "acme/fancy-theme" } } }, { "version", "1.0.0" },
                { "foundBy", "manifest" } },
            always({ "src/content", ".env*" }) },
        { { "manifest-host",
              R"({"astroTheme":{"source":" https://Themes.Example.com:8443/x?x=1&product=fan%20cy+x&product=no ", "user":["a", 3, "b/*"]}})",
              {}, {}, {} },
            json { { "id", "theme" }, { "name", "Theme" },
                { "source", { { "kind", "host" }, { "host", "themes.example.com" }, { "product", "fan cy x" } } },
                { "version", "0.0.0" }, { "foundBy", "manifest" } },
            always({ "a", "b/*" }) },
        { { "manifest-empty-user", R"({"name":"x","astroTheme":{"source":"github:a/b","user":[]}})", {}, {}, {} },
            json { { "id", "x" }, { "name", "X" }, { "source", { { "kind", "github" }, { "repo", "a/b" } } },
                { "version", "0.0.0" }, { "foundBy", "manifest" } },
            always({ "src/content" }) },
        // Manifests in none of the two forms fall through to the package name.
        { { "manifest-one-part", R"({"name":"brevin","astroTheme":{"source":"github:acme"}})", {}, {}, {} },
            json { { "id", "brevin" }, { "name", "Brevin" },
                { "source", { { "kind", "host" }, { "host", "themes.velk.dev" }, { "product", "brevin" } } },
                { "version", "0.0.0" }, { "foundBy", "package name" } },
            {} },
        { { "manifest-three-parts", R"({"astroTheme":{"source":"github:acme/x/y"}})", {}, {}, {} }, std::nullopt, {} },
        { { "manifest-no-product", R"({"astroTheme":{"source":"https://h.example/x?productx=1"}})", {}, {}, {} },
            std::nullopt, {} },
        { { "script-vintor", "not json", "const RELEASES_HOST = 'x.example';\nconst PRODUCT = `vintor`;\n", {}, {} },
            json { { "id", "vintor" }, { "name", "Vintor" },
                { "source", { { "kind", "host" }, { "host", "themes.velk.dev" }, { "product", "vintor" } } },
                { "version", "0.0.0" }, { "foundBy", "update script" } },
            vintor_user },
        { { "script-host", R"({"version":"2.0.0"})",
              "const RELEASES_HOST = \"127.0.0.1:8443/\"\nconst PRODUCT = \"fancy\"\nconst USER_PATHS = ['x']\n", {}, {} },
            json { { "id", "fancy" }, { "name", "fancy" },
                { "source", { { "kind", "host" }, { "host", "127.0.0.1:8443" }, { "product", "fancy" } } },
                { "version", "2.0.0" }, { "foundBy", "update script" } },
            always({ "x" }) },
        // A host that carries more than a host and port is no host; PRODUCT alone selects nothing.
        { { "script-bad-host", "{}", "const RELEASES_HOST = 'evil.example/x?y';\nconst PRODUCT = 'fancy';\n", {}, {} },
            std::nullopt, {} },
        { { "script-userinfo-host", "{}", "const RELEASES_HOST = 'a@evil.example';\nconst PRODUCT = 'f';\nconst REPO = 'acme/fancy';", {}, {} },
            json { { "id", "fancy" }, { "name", "acme/fancy" }, { "source", { { "kind", "github" }, { "repo", "acme/fancy" } } },
                { "version", "0.0.0" }, { "foundBy", "update script" } },
            always({ "src/content" }) },
        { { "script-repo-case", R"({"version":"1.0.0"})", "const REPO = 'ArdenVale/Tessaline'", " 2.4.0 \n", {} },
            json { { "id", "tessaline" }, { "name", "Tessaline" },
                { "source", { { "kind", "github" }, { "repo", "ardenvale/tessaline" } } }, { "version", "2.4.0" },
                { "foundBy", "update script" } },
            {} },
        // The script's mention of VERSION puts the file first for a theme that is not built in.
        { { "script-version-file", R"({"name":"site","version":"1.0.0"})", "const REPO = 'a/b'; read('VERSION')", "9.9.9", {} },
            json { { "id", "b" }, { "name", "site" }, { "source", { { "kind", "github" }, { "repo", "a/b" } } },
                { "version", "9.9.9" }, { "foundBy", "update script" } },
            {} },
        // Brevin reads the package version first, whatever the script says.
        { { "brevin-package-first", brevin_package, "fs.readFile(\"VERSION\")", "9.9.9", {} },
            json { { "id", "brevin" }, { "name", "Brevin" },
                { "source", { { "kind", "host" }, { "host", "themes.velk.dev" }, { "product", "brevin" } } },
                { "version", "3.2.0" }, { "foundBy", "package name" } },
            {} },
        { { "nothing", R"({"name":"my-site"})", {}, {}, {} }, std::nullopt, {} },
        { { "empty-folder", {}, {}, {}, {} }, std::nullopt, {} },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.site.name);
        auto const theme = detect_site(row.site, temp);
        // Stops the whole test on a mismatch, because the lines below dereference both optionals.
        // Once they agree, testing `theme` alone is enough.
        ASSERT_EQ(theme.has_value(), row.expected.has_value());
        if (!theme)
            continue;
        // JSON objects keep their keys sorted, so the order in which a row lists its keys does not
        // affect the text.
        EXPECT_EQ(json(*theme).dump(), row.expected->dump());
        if (row.user) {
            EXPECT_EQ(theme->user, *row.user);
        }
    }
}

TEST(Detect, ReadsTheUpdateScriptsUserPathsOverTheBuiltInRow)
{
    TempFolder temp;
    // The product is a built-in one, but the list in the script must replace its paths. The list
    // mixes three kinds of quotes, a line comment and line breaks, and the expected result keeps
    // the script's order, followed by the fixed paths.
    auto const theme = detect_site({ "s", "{}",
                                       "const PRODUCT = 'brevin';\nconst RELEASES_HOST = 'h';\n"
                                       "const USER_PATHS =\n  [\"src/content\", // mine\n 'public/logo.svg', `docs`];",
                                       {}, {} },
        temp);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->user, always({ "src/content", "public/logo.svg", "docs" }));
}

// `First` tries the VERSION file before the package and `Fallback` the other way round. A source
// whose text is no acceptable version counts as absent, and "0.0.0" is the answer when neither
// source gives one.
TEST(ThemeVersion, TakesTheFileOrThePackageInTheRowsOrder)
{
    TempFolder temp;
    struct Row {
        char const* name;
        std::optional<std::string> file;
        json package;
        VersionFile order;
        std::string expected;
    };
    // Outer white space is trimmed, but a space inside makes the text unusable, so "2.4.0 beta"
    // falls back to the package's 1.0.0. The length limit lies between 39 characters, accepted,
    // and 40, refused. A version that is a JSON number is not converted to text.
    Row const rows[] = {
        { "spaces", " 2.4.0 \n", json { { "version", "1.0.0" } }, VersionFile::First, "2.4.0" },
        { "two-words", "2.4.0 beta", json { { "version", "1.0.0" } }, VersionFile::First, "1.0.0" },
        { "forty", std::string(40, '1'), json { { "version", "1.0.0" } }, VersionFile::First, "1.0.0" },
        { "thirty-nine", std::string(39, '1'), json {}, VersionFile::First, std::string(39, '1') },
        { "non-breaking-space", "2.4.0\xC2\xA0x", json(nullptr), VersionFile::First, "0.0.0" },
        // Longer than the 64-byte cap: no cut may turn it into a version.
        { "long", std::string(70, ' ') + "3.0.0", json {}, VersionFile::First, "0.0.0" },
        { "package-first", "2.0.0", json { { "version", " 1.5.0 " } }, VersionFile::Fallback, "1.5.0" },
        { "package-blank", "2.0.0", json { { "version", "  " } }, VersionFile::Fallback, "2.0.0" },
        { "package-number", {}, json { { "version", 3 } }, VersionFile::Fallback, "0.0.0" },
        { "none", {}, json(nullptr), VersionFile::Fallback, "0.0.0" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const root = temp / row.name;
        std::filesystem::create_directories(root);
        if (row.file)
            write_text(root / "VERSION", *row.file);
        EXPECT_EQ(theme_version(root, row.package, row.order), row.expected);
    }
}

TEST(ThemeVersion, AnOversizedPackageIsNoPackage)
{
    TempFolder temp;
    // The padding alone is as long as the cap, so the whole file is over it while still being
    // valid JSON. Null can then only come from the size, not from a parse error.
    write_text(temp / "package.json", R"({"name":"brevin","pad":")" + std::string(site_file_cap, 'x') + "\"}");
    EXPECT_TRUE(read_site_package(temp.path()).is_null());
    write_text(temp / "package.json", R"({"name":"brevin"})");
    EXPECT_EQ(read_site_package(temp.path())["name"], "brevin");
}

TEST(ThemeDetectCommand, PassesTheProjectGate)
{
    TempFolder temp;
    // Starts from no open project, whatever an earlier test in the same process left behind.
    velk::vault::clear_scope();
    EXPECT_EQ(theme_detect(temp.path().string(), {}).error(), "Open a project first.");
    std::filesystem::create_directories(temp / "site");
    // This folder must exist, so that its refusal below comes from lying outside the project and
    // not from being missing.
    std::filesystem::create_directories(temp / "other");
    write_text(temp / "site/package.json", R"({"name":"vintor"})");
    velk::vault::set_scope({ temp / "site", std::nullopt });
    EXPECT_EQ(theme_detect((temp / "other").string(), {}).error(), "That location is outside the open project.");
    // The missing folder is outside the project too, but the error is about its absence: existence
    // is settled before the scope is compared.
    EXPECT_EQ(theme_detect((temp / "missing").string(), {}).error(), "No such file or directory (os error 2)");
    auto const theme = theme_detect((temp / "site").string(), {});
    // There are two layers to check: the outer one holds a value unless the command failed, the
    // inner one unless no theme was found. With "off" the call succeeds and the inner one is
    // empty.
    ASSERT_TRUE(theme && *theme);
    EXPECT_EQ((*theme)->id, "vintor");
    EXPECT_EQ(theme_detect((temp / "site").string(), "off").value(), std::nullopt);
    velk::vault::clear_scope();
}
