/*
 * Feeds carry_dependencies a site's package.json, an optional base and the release's package.json,
 * and checks the release text it returns together with the names it carried over. A name is
 * carried when the site lists it and neither the base nor the release does. The release text is
 * edited in place, not written out afresh, so the rows compare it character for character,
 * whitespace included. Input that cannot be read or edited leaves the release text as it was.
 */
#include "theme_update/carry_dependencies.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velk::theme_update {
namespace {

struct DependencyCase {
    char const* name;
    std::string site;
    // Without a base there is no telling a dependency the theme dropped from one the user added,
    // so both are carried.
    std::optional<std::string> base;
    std::string release;
    std::string expected;
    // Follows the order of writing, by section and then by name: a site with b in devDependencies
    // and c in dependencies gives c, b.
    std::vector<std::string> kept;
};

// Lists astro and prettier in newer versions than the site of the first row does; the release's
// versions stand.
std::string const plain_release = "{\n  \"name\": \"theme\",\n  \"dependencies\": {\n    \"astro\": \"^5.0.0\",\n"
                                  "    \"zod\": \"^3\"\n  },\n  \"devDependencies\": {\n    \"prettier\": \"^3\"\n  }\n}\n";

// In the first row mdx-extra lands between astro and zod, and zzz after zod. The site's astro ^4
// is ignored because the release already has astro.
TEST(CarryDependencies, SiteOwnDependenciesAreWrittenIntoTheRelease)
{
    // A base name counts in whichever section it stands: old-theme-dep is a devDependency in the
    // base but a dependency in the site, and is still treated as dropped. New lines copy the
    // release's indentation, four spaces or tabs included. A dependencies member that is a string,
    // or that holds a non-string value, is left alone, since adding a second member of that name
    // would make the JSON ambiguous.
    std::vector<DependencyCase> const cases {
        { "an unknown dependency joins in name order, formatting outside the section kept",
            R"({"dependencies": {"astro": "^4", "mdx-extra": "1.2.0", "zzz": "~1"}, "devDependencies": {"prettier": "^2"}})",
            R"({"dependencies": {"astro": "^4"}})", plain_release,
            "{\n  \"name\": \"theme\",\n  \"dependencies\": {\n    \"astro\": \"^5.0.0\",\n    \"mdx-extra\": \"1.2.0\",\n"
            "    \"zod\": \"^3\",\n    \"zzz\": \"~1\"\n  },\n  \"devDependencies\": {\n    \"prettier\": \"^3\"\n  }\n}\n",
            { "mdx-extra", "zzz" } },
        { "a dependency the theme dropped is not brought back", R"({"dependencies": {"old-theme-dep": "1", "mine": "2"}})",
            R"({"devDependencies": {"old-theme-dep": "1"}})", "{\n  \"dependencies\": {}\n}",
            "{\n  \"dependencies\": {\n    \"mine\": \"2\"\n  }\n}", { "mine" } },
        { "without a base every unknown dependency is carried", R"({"dependencies": {"old-theme-dep": "1"}})",
            std::nullopt, "{\n  \"dependencies\": {}\n}", "{\n  \"dependencies\": {\n    \"old-theme-dep\": \"1\"\n  }\n}",
            { "old-theme-dep" } },
        { "a base that is not JSON counts as no base", R"({"dependencies": {"mine": "1"}})", "not json",
            "{\n  \"dependencies\": {}\n}", "{\n  \"dependencies\": {\n    \"mine\": \"1\"\n  }\n}", { "mine" } },
        { "names the release has as peer or optional dependencies stay out",
            R"({"dependencies": {"peer": "1", "optional": "2"}})", std::nullopt,
            "{\n  \"peerDependencies\": {\"peer\": \"*\"},\n  \"optionalDependencies\": {\"optional\": \"*\"}\n}",
            "{\n  \"peerDependencies\": {\"peer\": \"*\"},\n  \"optionalDependencies\": {\"optional\": \"*\"}\n}", {} },
        { "a missing section is added before the closing brace with a comma after the last member",
            R"({"devDependencies": {"vitest": "^1"}})", std::nullopt, "{\n    \"name\": \"theme\"\n}  \n",
            "{\n    \"name\": \"theme\",\n    \"devDependencies\": {\n        \"vitest\": \"^1\"\n    }\n}  \n",
            { "vitest" } },
        { "an empty release object takes the section without a stray comma", R"({"dependencies": {"a": "1"}})",
            std::nullopt, "{}\n", "{\n  \"dependencies\": {\n    \"a\": \"1\"\n  }\n}\n", { "a" } },
        { "tab indentation is kept", R"({"dependencies": {"mine": "1"}})", std::nullopt,
            "{\n\t\"dependencies\": {\n\t\t\"astro\": \"5\"\n\t}\n}\n",
            "{\n\t\"dependencies\": {\n\t\t\"astro\": \"5\",\n\t\t\"mine\": \"1\"\n\t}\n}\n", { "mine" } },
        { "both sections are carried, dependencies first", R"({"devDependencies": {"b": "2"}, "dependencies": {"c": "3"}})",
            std::nullopt, "{\n  \"name\": \"t\"\n}",
            "{\n  \"name\": \"t\",\n  \"dependencies\": {\n    \"c\": \"3\"\n  },\n  \"devDependencies\": {\n    \"b\": \"2\"\n  }\n}",
            { "c", "b" } },
        { "a release section holding a value that is not a string is left alone",
            R"({"dependencies": {"mine": "1"}})", std::nullopt, R"({"dependencies": {"astro": {"version": "5"}}})",
            R"({"dependencies": {"astro": {"version": "5"}}})", {} },
        { "a release section that is not an object is not given a second member", R"({"dependencies": {"mine": "1"}})",
            std::nullopt, R"({"dependencies": "none"})", R"({"dependencies": "none"})", {} },
        { "site versions that are not strings stay out", R"({"dependencies": {"obj": {"v": 1}, "num": 2, "ok": "3"}})",
            std::nullopt, R"({"dependencies": {}})", "{\"dependencies\": {\n    \"ok\": \"3\"\n  }}", { "ok" } },
        { "names and versions are written as JSON strings",
            R"({"dependencies": {"quote\"d": "a\\b", "ünï": "1"}})", std::nullopt, R"({"dependencies": {}})",
            "{\"dependencies\": {\n    \"quote\\\"d\": \"a\\\\b\",\n    \"ünï\": \"1\"\n  }}", { "quote\"d", "ünï" } },
        { "a member name inside a string or a deeper object is not the section",
            R"({"dependencies": {"mine": "1"}})", std::nullopt,
            "{\n  \"scripts\": {\"dependencies\": \"x\"},\n  \"note\": \"\\\"dependencies\\\": {}\"\n}",
            "{\n  \"scripts\": {\"dependencies\": \"x\"},\n  \"note\": \"\\\"dependencies\\\": {}\",\n"
            "  \"dependencies\": {\n    \"mine\": \"1\"\n  }\n}",
            { "mine" } },
        { "a site file that is not strict JSON carries nothing", "{\"dependencies\": {\"mine\": \"1\",}}", std::nullopt,
            plain_release, plain_release, {} },
        { "a release file that is not JSON is kept as it is", R"({"dependencies": {"mine": "1"}})", std::nullopt,
            "{ // comment\n}", "{ // comment\n}", {} },
    };
    for (auto const& test : cases) {
        // A view into the row's own string, which outlives the call; it stays empty when the row
        // has no base.
        std::optional<std::string_view> base;
        if (test.base)
            base = *test.base;
        auto const [text, kept] = carry_dependencies(test.site, base, test.release);
        // The row's name is printed on failure, as the loop goes on through the remaining rows.
        EXPECT_EQ(text, test.expected) << test.name;
        EXPECT_EQ(kept, test.kept) << test.name;
        // Rows that carry nothing may hold a release that is not JSON, such as the one with a
        // comment, so only edited text has to parse. The false argument makes a parse error yield
        // a discarded value instead of an exception.
        if (!test.kept.empty()) {
            EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << test.name;
        }
    }
}

}
}
