/*
 * Checks how an update is planned from three sets of files: the site's, optionally those of the
 * release it was built on, and the new release's. Tests pass in-memory maps to plan_of, which
 * wraps both releases as ReleaseFiles, and compare the changes through written, which looks up the
 * bytes each change would put on disk. The fixture points TMPDIR at a folder of its own and fails
 * any test that leaves something in it. The text helpers, the list of touched paths and the
 * three-way merge are also tested directly.
 */
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "theme_update/file_plan.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace velk::theme_update {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Change
// and outside the unnamed one. The bytes go through PrintToString, which escapes them, so a
// difference in CR or NUL is visible in a failure.
void PrintTo(Change const& change, std::ostream* out)
{
    *out << kind_name(change.kind) << " " << change.path << " " << testing::PrintToString(change.bytes);
}

namespace {

// Plans with the base and the release unpacked as `unzip` unpacks them.
Plan plan_of(FileMap const& site, std::optional<FileMap> const& base, FileMap const& release)
{
    // Stays empty when there is no base, which plans differently from a base that lacks the file:
    // a differing file is then Updated rather than Replaced.
    std::optional<ReleaseFiles> base_files;
    if (base)
        base_files = ReleaseFiles::holding(*base).value();
    return plan_file(site, base_files, ReleaseFiles::holding(release).value());
}

// The plan's changes with the bytes each writes, the release's own copies read back.
std::vector<Change> written(Plan const& plan)
{
    std::vector<Change> changes;
    // A copy that cannot be read turns into a marker text, so it shows up as a mismatch in the
    // comparison. The from_release flag is not copied; where the bytes are held is tested
    // separately.
    for (auto const& change : plan.changes)
        changes.push_back({ change.path, plan.bytes_of(change).value_or("(unreadable)"), change.kind });
    return changes;
}

using Kind = ChangeKind;

// The last two lists default to empty, so a row names them only when the release dropped files.
// Changes are compared in order, by the bytes of the path: "VERSION" comes before "docs/VERSION".
struct PlanCase {
    char const* name;
    FileMap site;
    std::optional<FileMap> base;
    FileMap release;
    std::vector<Change> changes;
    std::vector<std::string> removed {};
    std::vector<std::string> kept {};
};

// The length is given because the text holds a NUL, at which a plain C string would end: one byte,
// "PNG", the NUL and four letters make 9.
std::string const binary_site { "\x89PNG\0site", 9 };
std::string const binary_base { "\x89PNG\0base", 9 };
std::string const binary_release { "\x89PNG\0next", 9 };

// A merge runs git; the scratch folders go to a temporary folder of the test's own, checked empty afterwards.
class FilePlan : public testing::Test {
protected:
    // The order of these three members matters. The variable is set from the text, which is taken
    // from the folder; destruction runs in reverse, so TMPDIR is restored before the folder goes
    // away.
    test::TempFolder scratch;
    std::string scratch_text = scratch.path().string();
    test::ScopedEnv tmpdir { "TMPDIR", scratch_text.c_str() };

    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the folder still exists here.
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "a merge left its scratch folder behind";
    }
};

TEST_F(FilePlan, EachPathGetsItsOutcome)
{
    std::vector<PlanCase> const cases {
        { "line ends alone are no difference", { { "a.txt", "x\r\ny\r\n" } }, std::nullopt, { { "a.txt", "x\ny\n" } }, {} },
        { "a new file keeps the release's bytes in a CR LF site", { { "old.txt", "q\r\n" } }, std::nullopt,
            { { "new.txt", "n\n" } }, { { "new.txt", "n\n", Kind::Added } } },
        { "without a base the release wins, in the site's CR LF", { { "a.txt", "old\r\n" } }, std::nullopt,
            { { "a.txt", "new\nline\n" } }, { { "a.txt", "new\r\nline\r\n", Kind::Updated } } },
        { "a release file with CR LF is written as it is", { { "a.txt", "old\r\n" } }, std::nullopt,
            { { "a.txt", "new\r\nmixed\n" } }, { { "a.txt", "new\r\nmixed\n", Kind::Updated } } },
        { "an LF site takes a CR LF release as it is", { { "a.txt", "old\n" } }, std::nullopt,
            { { "a.txt", "new\r\n" } }, { { "a.txt", "new\r\n", Kind::Updated } } },
        { "lock and version files come from the release even when the site edited them",
            { { "VERSION", "1.0-mine\n" }, { "pnpm-lock.yaml", "site: 1\n" }, { "docs/VERSION", "1\nmine\n3\n4\n5\n" } },
            FileMap { { "VERSION", "1.0\n" }, { "pnpm-lock.yaml", "base: 1\n" }, { "docs/VERSION", "1\n2\n3\n4\n5\n" } },
            { { "VERSION", "2.0\n" }, { "pnpm-lock.yaml", "next: 2\n" }, { "docs/VERSION", "1\n2\n3\n4\nfive\n" } },
            { { "VERSION", "2.0\n", Kind::Updated }, { "docs/VERSION", "1\nmine\n3\n4\nfive\n", Kind::Merged },
                { "pnpm-lock.yaml", "next: 2\n", Kind::Updated } } },
        { "with a base: untouched site file updated, untouched release file left, both edited merged",
            { { "same.astro", "base\r\n" }, { "mine.astro", "mine\n" },
                { "both.astro", "A\nb\nc\nd\ne\n" } },
            FileMap { { "same.astro", "base\n" }, { "mine.astro", "base\n" }, { "both.astro", "a\nb\nc\nd\ne\n" } },
            { { "same.astro", "next\n" }, { "mine.astro", "base\n" }, { "both.astro", "a\nb\nc\nd\nE\n" } },
            { { "both.astro", "A\nb\nc\nd\nE\n", Kind::Merged }, { "same.astro", "next\r\n", Kind::Updated } } },
        { "a merge in a CR LF site keeps CR LF", { { "a.astro", "A\r\nb\r\nc\r\nd\r\ne\r\n" } },
            FileMap { { "a.astro", "a\nb\nc\nd\ne\n" } }, { { "a.astro", "a\nb\nc\nd\nE\n" } },
            { { "a.astro", "A\r\nb\r\nc\r\nd\r\nE\r\n", Kind::Merged } } },
        { "a conflict is replaced by the release", { { "a.astro", "a\nmine\nc\n" } },
            FileMap { { "a.astro", "a\nb\nc\n" } }, { { "a.astro", "a\nnext\nc\n" } },
            { { "a.astro", "a\nnext\nc\n", Kind::Replaced } } },
        { "a base release without the file replaces it without merging", { { "a.astro", "a\nmine\nc\n" } },
            FileMap { { "other", "x" } }, { { "a.astro", "a\nb\nc\nd\n" } },
            { { "a.astro", "a\nb\nc\nd\n", Kind::Replaced } } },
        { "binary files that differ are replaced with a base", { { "logo.png", binary_site } },
            FileMap { { "logo.png", binary_base } }, { { "logo.png", binary_release } },
            { { "logo.png", binary_release, Kind::Replaced } } },
        { "binary files that differ are updated without a base, line ends untouched",
            { { "logo.png", binary_site }, { "x.txt", "x\r\n" } }, std::nullopt,
            { { "logo.png", "\x89PNG\n\n" } }, { { "logo.png", "\x89PNG\n\n", Kind::Updated } } },
        { "invalid UTF-8 counts as binary", { { "a.txt", "caf\xe9 mine\n" } }, FileMap { { "a.txt", "caf\xe9\n" } },
            { { "a.txt", "caf\xe9 next\n" } }, { { "a.txt", "caf\xe9 next\n", Kind::Replaced } } },
        { "files the release dropped: removed when unedited, kept when edited, ignored when absent",
            { { "plain.txt", "p\r\n" }, { "edited.txt", "mine\n" } },
            FileMap { { "plain.txt", "p\n" }, { "edited.txt", "theirs\n" }, { "absent.txt", "a\n" } }, {}, {},
            { "plain.txt" }, { "edited.txt" } },
    };
    for (auto const& test : cases) {
        auto const plan = plan_of(test.site, test.base, test.release);
        EXPECT_EQ(written(plan), test.changes) << test.name;
        EXPECT_EQ(plan.removed, test.removed) << test.name;
        EXPECT_EQ(plan.kept, test.kept) << test.name;
        EXPECT_EQ(plan.has_base, test.base.has_value()) << test.name;
        // None of these files carries a setting mark or a dependency of its own, so anything
        // reported here would be a false find.
        EXPECT_EQ(plan.settings, Carry {}) << test.name;
        EXPECT_TRUE(plan.deps_kept.empty()) << test.name;
    }
}

TEST_F(FilePlan, MarkedSettingsAndOwnDependenciesAreCarried)
{
    // The base differs from both the site and the release in the title line and in the links line.
    // The two sides therefore edit the same lines in different ways, which is what makes the merge
    // conflict.
    std::string const base_config = "export const SITE = {\n"
                                    "  // [CONFIG:TITLE]\n"
                                    "  title: 'Theme',\n"
                                    "  // [LINKS_START]\n"
                                    "  links: [],\n"
                                    "  // [LINKS_END]\n"
                                    "};\n";
    std::string const site_config = "export const SITE = {\r\n"
                                    "  // [CONFIG:TITLE]\r\n"
                                    "  title: 'Mine',\r\n"
                                    "  // [LINKS_START]\r\n"
                                    "  links: ['/about'],\r\n"
                                    "  // [LINKS_END]\r\n"
                                    "};\r\n";
    std::string const release_config = "export const SITE = {\n"
                                       "  // [CONFIG:TITLE]\n"
                                       "  title: 'Theme 2',\n"
                                       "  // [LINKS_START]\n"
                                       "  links: ['/'],\n"
                                       "  // [LINKS_END]\n"
                                       "};\n";
    // "mine" is in the site but not in the release, so it is carried over, while "astro" is in
    // both and takes the release's "^5". The added entry also needs a comma after the line before
    // it, as the expected text shows.
    std::string const site_package = "{\n  \"name\": \"site\",\n  \"dependencies\": {\n    \"astro\": \"^4\",\n"
                                     "    \"mine\": \"1.0.0\"\n  }\n}\n";
    std::string const release_package = "{\n  \"name\": \"theme\",\n  \"dependencies\": {\n    \"astro\": \"^5\"\n  }\n}\n";
    std::string const carried_package = "{\n  \"name\": \"theme\",\n  \"dependencies\": {\n    \"astro\": \"^5\",\n"
                                        "    \"mine\": \"1.0.0\"\n  }\n}\n";

    // The conflicting config cannot be merged, so its marks are carried into the release's text; the
    // config without a base copy is decided by carrying alone. The release changed only marked places, so
    // carrying gives back the site's text, in its CR LF line ends.
    auto const plan = plan_of(
        { { "package.json", site_package }, { "src/config.ts", site_config }, { "src/extra.ts", site_config } },
        FileMap { { "package.json", "{\"name\": \"theme\"}" }, { "src/config.ts", base_config } },
        { { "package.json", release_package }, { "src/config.ts", release_config },
            { "src/extra.ts", release_config } });
    EXPECT_EQ(written(plan),
        (std::vector<Change> { { "package.json", carried_package, Kind::Carried },
            { "src/config.ts", site_config, Kind::Carried }, { "src/extra.ts", site_config, Kind::Carried } }));
    EXPECT_EQ(plan.deps_kept, std::vector<std::string> { "mine" });
    // Names are listed once for each file they were carried in, without removing duplicates:
    // src/config.ts and src/extra.ts each give one TITLE and one LINKS.
    EXPECT_EQ(plan.settings, (Carry { { "TITLE", "TITLE" }, {}, { "LINKS", "LINKS" } }));

    // A release that keeps the site's values is simply updated; a merge that succeeds still reports the marks.
    std::string const mergeable_site = "// [CONFIG:TITLE]\ntitle: 'Mine',\n// [X_START]\n// [X_END]\n\nA\nb\nc\n";
    std::string const mergeable_base = "// [CONFIG:TITLE]\ntitle: 'Theme',\n// [X_START]\n// [X_END]\n\na\nb\nc\n";
    std::string const mergeable_release = "// [CONFIG:TITLE]\ntitle: 'Theme',\n// [X_START]\n// [X_END]\n\na\nb\nC\n";
    // "b.ts" has no copy in the base, and its release text is the site's plus one empty line, so
    // all marked values already agree.
    auto const merged = plan_of({ { "a.ts", mergeable_site }, { "b.ts", mergeable_site } },
        FileMap { { "a.ts", mergeable_base } }, { { "a.ts", mergeable_release }, { "b.ts", mergeable_site + "\n" } });
    EXPECT_EQ(written(merged),
        (std::vector<Change> { { "a.ts", "// [CONFIG:TITLE]\ntitle: 'Mine',\n// [X_START]\n// [X_END]\n\nA\nb\nC\n",
                                   Kind::Merged },
            { "b.ts", mergeable_site + "\n", Kind::Updated } }));
    // Only one TITLE is expected: from "a.ts", where the site's value differs from the release's.
    // The equal values in "b.ts" and the empty X block are not reported.
    EXPECT_EQ(merged.settings, (Carry { { "TITLE" }, {}, {} }));
}

// The release's own copies stay on disk until the plan is applied; only what the plan made is held.
TEST_F(FilePlan, ThePlanHoldsOnlyTheBytesItMade)
{
    // For "a.txt" the release's LF text has to be turned into CR LF, so the plan must hold new
    // bytes. "b.txt" and "c.txt" are written exactly as released, so their bytes stay empty and
    // from_release is set.
    auto const plan = plan_of({ { "a.txt", "old\r\n" }, { "b.txt", "old\n" } }, std::nullopt,
        { { "a.txt", "new\n" }, { "b.txt", "new\n" }, { "c.txt", "added\n" } });
    std::vector<std::pair<std::string, bool>> held;
    for (auto const& change : plan.changes)
        held.emplace_back(change.bytes, change.from_release);
    EXPECT_EQ(held, (std::vector<std::pair<std::string, bool>> { { "new\r\n", false }, { "", true }, { "", true } }));
}

TEST_F(FilePlan, TouchedListsEveryWriteAndRemovalOnceInByteOrder)
{
    // The plan is filled by hand, with "b" both written and removed to show that it is listed
    // once. By byte value "Z" comes before "_", which comes before "a", and "a" comes before the
    // longer "a/x".
    Plan plan;
    plan.changes = { { "b", "", Kind::Added }, { "Z", "", Kind::Updated }, { "a/x", "", Kind::Merged } };
    plan.removed = { "a", "b", "_gone" };
    EXPECT_EQ(touched(plan), (std::vector<std::string> { "Z", "_gone", "a", "a/x", "b" }));
}

TEST(FileText, TextAndLineEndHelpers)
{
    // The NUL is at index 8000, the first byte past the searched part.
    std::string const nul_late = std::string(8000, 'a') + std::string(1, '\0');
    EXPECT_TRUE(is_text("plain\r\n"));
    EXPECT_TRUE(is_text(""));
    EXPECT_FALSE(is_text(std::string("a\0b", 3)));
    EXPECT_TRUE(is_text(nul_late)) << "only the first 8,000 bytes are searched for NUL";
    EXPECT_FALSE(is_text("\xff\xfe"));

    // Only the pair CR LF is turned into LF; a lone CR stays. The invalid byte in the next check
    // becomes the three-byte replacement character, so normalizing such input cannot be undone.
    EXPECT_EQ(normalize_newlines("a\r\nb\rc\r\n\r\n"), "a\nb\rc\n\n");
    EXPECT_EQ(normalize_newlines("caf\xe9\r\n"), "caf\xef\xbf\xbd\n");
    EXPECT_EQ(restore_newlines("a\nb\n", true), "a\r\nb\r\n");
    EXPECT_EQ(restore_newlines("a\nb\n", false), "a\nb\n");

    EXPECT_TRUE(same_bytes("a\r\nb", "a\nb"));
    EXPECT_FALSE(same_bytes("a\rb", "a\nb"));
    // Data with a NUL is binary and is compared byte for byte, so here a difference in line ends
    // is a real difference.
    EXPECT_FALSE(same_bytes(std::string("\0\r\n", 3), std::string("\0\n", 2)));
}

TEST_F(FilePlan, MergeGivesNothingWithoutAScratchFolder)
{
    // The arguments are the site's text, the base and the release. This first call shows that the
    // merge succeeds with a usable TMPDIR, so the empty result below comes from the missing folder
    // alone.
    EXPECT_EQ(merge_three_way("a\nB\nc\nd\ne\n", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n"), "a\nB\nc\nd\nE\n");
    auto const missing = (scratch / "missing").string();
    test::ScopedEnv no_temp { "TMPDIR", missing.c_str() };
    EXPECT_EQ(merge_three_way("a\nB\nc\nd\ne\n", "a\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n"), std::nullopt);
}

}
}
