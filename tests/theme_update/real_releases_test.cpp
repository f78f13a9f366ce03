/*
 * Runs unpacking, update check, download and planning on two real releases of one theme instead of
 * invented files. A script fetches both once for the suite into a shared folder, and each test
 * reads the trees from there, packing them again where an archive is needed. The download test
 * serves those archives from a local server, while the planning test works on the file maps
 * directly. If the fetch fails, each test fails in SetUp before its body runs.
 */
#include "archive_maker.hpp"
#include "net/fake_server.hpp"
#include "theme_update/detect.hpp"
#include "theme_update/download_release.hpp"
#include "theme_update/file_plan.hpp"
#include "theme_update/latest_release.hpp"
#include "theme_update/release_cache.hpp"
#include "vault/scope.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace velk::theme_update;
using nlohmann::json;
using velk::test::FakeServer;
using velk::test::ScopedEnv;
using velk::test::TempFolder;

namespace {

// Every file below `folder` by its "/"-separated relative path.
FileMap read_tree(std::filesystem::path const& folder)
{
    FileMap files;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        // Binary mode keeps the bytes exact, which the comparisons with unpacked content rely on.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[std::filesystem::relative(entry.path(), folder).generic_string()] = bytes.str();
    }
    return files;
}

// The release as a GitHub zipball holds it: a folder entry, then every file under one top folder.
std::string repack(FileMap const& files, std::string const& top)
{
    std::vector<velk::test::ArchiveEntry> entries { { top + "/", "" } };
    for (auto const& [path, content] : files)
        entries.push_back({ top + "/" + path, content });
    return velk::test::make_archive(entries);
}

}

// astro-pure 1.4.6 and 1.4.9 as published on the npm registry, pinned by integrity.
class RealReleases : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest makes a new fixture object for each test, so the folder is held by a static
        // pointer: made once here and deleted in TearDownTestSuite.
        folder = new TempFolder;
        // The macro is a string literal that joins with its neighbours at compile time. The single
        // quotes keep a path with spaces together as one shell argument.
        auto const command = std::string("bash '" VELK_SOURCE_DIR "/tests/theme_update/fetch_real_releases.sh' '")
            + folder->path().string() + "'";
        // The outcome is only stored here; SetUp turns it into a failure for each test.
        fetched = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { delete folder; }
    void SetUp() override { ASSERT_TRUE(fetched) << "npm pack of the pinned astro-pure releases failed"; }

    static FileMap tree(char const* version) { return read_tree(*folder / (std::string("astro-pure-") + version)); }

    static inline TempFolder* folder = nullptr;
    static inline bool fetched = false;
};

TEST_F(RealReleases, RepackedReleasesUnpackToTheirFilesLessTheUserPaths)
{
    for (auto const* version : { "1.4.6", "1.4.9" }) {
        SCOPED_TRACE(version);
        auto const files = tree(version);
        // Guards against an empty or partial tree, with which the loop below would pass without
        // checking much.
        ASSERT_GT(files.size(), 50u);
        auto const unpacked = unzip(repack(files, std::string("astro-pure-") + version), { "components/user", "README.md" });
        ASSERT_TRUE(unpacked) << unpacked.error();
        std::size_t user_files = 0;
        for (auto const& [path, content] : files) {
            // States the expected filter independently of unzip. The slash at the end limits the
            // match to what lies inside the folder, so a sibling whose name merely starts with
            // "user" would not count.
            bool const users = path == "README.md" || path.starts_with("components/user/");
            user_files += users;
            EXPECT_EQ(unpacked->contains(path), !users) << path;
            // Reads only what is really there, so a missing file gives one clear failure above and
            // not a second one from the read.
            if (!users && unpacked->contains(path)) {
                EXPECT_EQ(unpacked->read(path), content) << path;
            }
        }
        EXPECT_GT(user_files, 10u);
        // Together with the check of each path above, the equal count proves that the archive gave
        // no additional files.
        EXPECT_EQ(unpacked->size(), files.size() - user_files);
        EXPECT_EQ(json::parse(unpacked->read("package.json").value())["version"], version);
    }
}

// A site on 1.4.6 whose update script names a release host: the check sees 1.4.9, the download brings the
// 1.4.9 files, and the base is the 1.4.6 release fetched by version.
TEST_F(RealReleases, ASiteOnTheOlderReleaseFindsAndFetchesTheNewer)
{
    FakeServer server { FakeServer::Tls::Yes };
    ScopedEnv ca { "VELK_TEST_CA_FILE", server.ca_file().c_str() };
    velk::test::LoopbackDirect direct;
    velk::test::AppDataHome home;
    TempFolder temp;
    auto const old_files = tree("1.4.6");
    auto const new_files = tree("1.4.9");
    // The top folder's name differs between the archives and does not contain the version. Files
    // are read below without that folder, so unpacking has to drop it whatever it is called.
    velk::test::write_text(temp / "old.zip", repack(old_files, "astro-pure-1a2b3c"));
    velk::test::write_text(temp / "new.zip", repack(new_files, "astro-pure-4d5e6f"));
    // The download address without a version serves the new release; with version=1.4.6 it serves
    // the old one. A base fetched without its version would therefore bring the wrong files, and
    // the last checks would fail.
    server.set_routes({
        { "/latest?product=astro-pure", { { "body", R"({"version": "1.4.9"})" } } },
        { "/download?product=astro-pure", { { "file", (temp / "new.zip").string() }, { "headers", { { "X-Version", "1.4.9" } } } } },
        { "/download?product=astro-pure&version=1.4.6",
            { { "file", (temp / "old.zip").string() }, { "headers", { { "X-Version", "1.4.6" } } } } },
    });
    auto const site = temp / "site";
    velk::test::write_text(site / "package.json", old_files.at("package.json"));
    // The server's port is known only at run time, so the script's text is formatted with it.
    // USER_PATHS names one folder; README.md is left out of the unpacked release without being
    // listed.
    velk::test::write_text(site / "scripts/update.mjs",
        fmt::format("const RELEASES_HOST = '127.0.0.1:{}';\nconst PRODUCT = 'astro-pure';\nconst USER_PATHS = ['components/user'];\n",
            server.port()));
    velk::vault::set_scope({ site, std::nullopt });

    // The site has no VERSION file, so the current version comes from its package.json; the latest
    // one is the body of the first route.
    auto const latest = check(site.string(), std::nullopt);
    ASSERT_TRUE(latest) << latest.error();
    EXPECT_EQ(json(*latest).dump(), R"({"current":"1.4.6","latest":"1.4.9","newer":true})");

    auto const theme = detect(site, std::nullopt);
    ASSERT_TRUE(theme);
    auto const download = download_release(*theme, std::nullopt);
    ASSERT_TRUE(download) << download.error();
    EXPECT_EQ(download->version, "1.4.9");
    auto const release = unzip(download->archive, theme->user);
    ASSERT_TRUE(release) << release.error();
    EXPECT_EQ(release->read("package.json"), new_files.at("package.json"));
    EXPECT_FALSE(release->contains("README.md"));
    EXPECT_FALSE(release->contains("components/user/Card.astro"));

    // Only the theme is passed, so the version to fetch is the one detected in the site, 1.4.6.
    auto const base = base_release(*theme);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->read("package.json"), old_files.at("package.json"));
    // Shows that the two releases really differ in this file; otherwise the equalities above could
    // hold with the archives swapped.
    EXPECT_NE(base->read("package.json"), release->read("package.json"));
    velk::vault::clear_scope();
}

// A site built on 1.4.6 with an edit of its own to a theme component, a conflicting edit, and a dependency of
// its own, planned against the 1.4.9 release with 1.4.6 as the base.
TEST_F(RealReleases, PlanningTheNewerReleaseKeepsTheSitesOwnWork)
{
    auto const base = tree("1.4.6");
    auto const release = tree("1.4.9");
    auto site = base;
    // Requires exactly one match, so an edit cannot miss or land in the wrong place. A failed
    // ASSERT returns only from the lambda, not from the test, and needs the lambda to return void.
    auto replace_once = [](std::string& text, std::string const& from, std::string const& to) {
        auto const at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    std::string const own_line = "            {/* desc */}\n";
    std::string const site_line = "            {/* desc, as this site words it */}\n";
    replace_once(site["components/pages/PostPreview.astro"], own_line, site_line);
    // The header alone would not conflict, but the import line changed next does. The file is then
    // replaced as a whole, so the header is lost as well.
    site["utils/server.ts"].insert(0, "// this site's own header\n");
    replace_once(site["utils/server.ts"], "import { type CollectionEntry, type CollectionKey, getCollection }",
        "import { getCollection, type CollectionEntry }");
    replace_once(site["package.json"], "    \"astro\": \"6.1.8\",\n", "    \"astro\": \"6.1.8\",\n    \"my-own-lib\": \"^1.0.0\",\n");

    // No user paths are applied at this level, which is why components/user/Card.astro is among
    // the updated files below.
    auto const plan = velk::theme_update::plan_file(site, ReleaseFiles::holding(base).value(),
        ReleaseFiles::holding(release).value());

    std::map<std::string, velk::theme_update::ChangeKind> kinds;
    for (auto const& change : plan.changes)
        kinds[change.path] = change.kind;
    using Kind = velk::theme_update::ChangeKind;
    EXPECT_EQ(kinds,
        (std::map<std::string, Kind> { { "bun.lock", Kind::Updated }, { "components/pages/Copyright.astro", Kind::Updated },
            { "components/pages/PostPreview.astro", Kind::Merged }, { "components/user/Card.astro", Kind::Updated },
            { "index.ts", Kind::Updated }, { "package.json", Kind::Carried }, { "plugins/link-preview.ts", Kind::Updated },
            { "plugins/override-svg-attributes.ts", Kind::Updated }, { "plugins/rehype-external-links.ts", Kind::Updated },
            { "utils/class-merge.ts", Kind::Updated }, { "utils/server.ts", Kind::Replaced } }));
    // This file is in 1.4.6 but not in 1.4.9, and the site never edited it, so it is removed and
    // not kept.
    EXPECT_EQ(plan.removed, std::vector<std::string> { "plugins/rehype-table.ts" });
    EXPECT_TRUE(plan.kept.empty());
    EXPECT_EQ(plan.deps_kept, std::vector<std::string> { "my-own-lib" });

    auto merged_expected = release.at("components/pages/PostPreview.astro");
    replace_once(merged_expected, own_line, site_line);
    auto package_expected = release.at("package.json");
    // The carried dependency is expected right before "node-html-parser", not after "astro" where
    // the site had it.
    replace_once(package_expected, "    \"node-html-parser\"", "    \"my-own-lib\": \"^1.0.0\",\n    \"node-html-parser\"");
    // Apart from the merged component and the package file, each change must write the release's
    // exact bytes, including the replaced utils/server.ts.
    for (auto const& change : plan.changes) {
        if (change.path == "components/pages/PostPreview.astro")
            EXPECT_EQ(plan.bytes_of(change), merged_expected);
        else if (change.path == "package.json")
            EXPECT_EQ(plan.bytes_of(change), package_expected);
        else
            EXPECT_EQ(plan.bytes_of(change), release.at(change.path)) << change.path;
    }
}
