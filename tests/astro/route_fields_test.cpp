/*
 * Checks what can be read from the text of a page script about how entries become URLs: the locale
 * and slug fields, the ids left out, and the parts cut from an id. Nearly all the functions take
 * plain text and answer with a value or nothing, so the tables pair each accepted form with near
 * misses that must give nothing. Only the dropped prefix needs an open project and a second
 * script, since its prefix may sit in a variable of the page.
 */
#include "astro/route_fields.hpp"
#include "astro_support.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using Names = std::vector<std::string>;
using Maybe = std::optional<std::string>;

TEST(LocaleField, PrefersTheCandidateThenTheFirstLocaleNameRead)
{
    struct Case {
        std::string script;
        Maybe candidate;
        Maybe expected;
    };
    // A field counts only as a whole name read through `x.data.`, which rules out `p.lang`,
    // `data.lang` and `p.data.langs`. The candidate wins when the script reads it; otherwise the
    // first known locale name read is taken, such as `locale` for the candidate `lang`. A
    // candidate that is no locale name, like `path`, or a missing one gives nothing even though
    // `lang` is read. `lng` is not among the known names, so `language` is found after it.
    Case const cases[] = {
        { "filter((p) => p.data.lang === lang)", "lang", "lang" },
        { "filter((p) => p.data.locale === lang)", "lang", "locale" },
        { "p.data.lng; p.data.language", "locale", "language" },
        { "p.data.lang", "path", std::nullopt },
        { "p.data.lang", std::nullopt, std::nullopt },
        { "p.lang; data.lang; p.data.langs", "lang", std::nullopt },
    };
    for (auto const& [script, candidate, expected] : cases)
        EXPECT_EQ(locale_field(script, candidate), expected) << script;
}

TEST(SlugField, ReadsTheFrontmatterFieldBehindTheEntryParameter)
{
    struct Case {
        std::string script;
        Maybe value;
        Maybe slug;
    };
    Case const cases[] = {
        { "params: { slug: post.data.slug || post.id }", "post.data.slug || post.id", "slug" },
        { "const slug = entry.data.permalink ?? entry.id;\nreturn { params: { slug } };",
            "entry.data.permalink ?? entry.id", "permalink" },
        { "params : {\n slug: entry.id }", "entry.id", std::nullopt },
        { "params: { slug: post.data.slug.toLowerCase() }", "post.data.slug.toLowerCase()", std::nullopt },
        { "params: { slug: post.data.meta.slug }", "post.data.meta.slug", std::nullopt },
        { "params: { slug }", "slug", std::nullopt },
        { "if (slug == x) {}\nlet slug = p.data.url;\nparams: { slug }", "p.data.url", "url" },
        { "params: { id: post.data.slug }", std::nullopt, std::nullopt },
        { "params = { slug: post.data.slug }", std::nullopt, std::nullopt },
    };
    // Both functions read the same script, so a failure shows whether the expression was missed or
    // only the field within it.
    for (auto const& [script, value, slug] : cases) {
        EXPECT_EQ(params_entry_value(script, "slug"), value) << script;
        EXPECT_EQ(slug_field(script, "slug"), slug) << script;
    }
}

TEST(ParamsUseFilePath, NeedsFilePathInsideTheParamsObject)
{
    EXPECT_TRUE(params_use_file_path(R"(params: { slug: entry.filePath.replace(/\.mdx?$/, "") })"));
    // The script does read `filePath`, but outside the params object, so it has no bearing on the
    // URL.
    EXPECT_FALSE(params_use_file_path("const f = entry.filePath; params: { slug: entry.id }"));
    EXPECT_FALSE(params_use_file_path("params: { slug: entry.filePaths }"));
}

TEST(NotPagePrefixes, ReadsExcludedIdPrefixes)
{
    struct Case {
        std::string text;
        Names expected;
    };
    // Only exclusions count: a negated `startsWith`, a negated `match` on an anchored word, or an
    // anchored negative lookahead. The same `startsWith` without `!` selects entries and gives
    // nothing. The id must belong to the entry itself, so `post.data.id` is skipped and `data.id`
    // counts only where `data` is the filter's own parameter. Prefixes built from a variable and
    // lookaheads with alternatives are left out, and an escaped dot is returned plain,
    // `old\.posts` as `old.posts`.
    Case const cases[] = {
        { "filter((post) => !post.id.startsWith('drafts/'))", { "drafts/" } },
        { "filter(({ id }) => ! id.startsWith(`old/`) && !id.startsWith(\"old/\"))", { "old/" } },
        { "filter((post) => post.id.startsWith('drafts/'))", {} },
        { "!post.data.id.startsWith(\"x\")", {} },
        { "!data.id.startsWith(\"x\")", {} },
        { "!post.id.startsWith(`${lang}/`)", {} },
        { "!post.id.startsWith('')", {} },
        { "!post.slug.startsWith('x/')", {} },
        { "post.id.match(/^(?!archive)/)", { "archive" } },
        { R"(post.id.match(/^(?!old\.posts)/))", { "old.posts" } },
        { R"(!post.id.match(/^old-posts\//))", {} },
        { R"(!post.id.match(/^legacy/))", { "legacy" } },
        { R"(post.id.match(/^legacy/))", {} },
        { "post.id.match(/^(?!a|b)/)", {} },
        { "data.id.match(/^(?!x)/)", {} },
        { "filter((data) => data.id.match(/^(?!x)/))", { "x" } },
        { "filter(data => data.id.match(/^(?!x)/))", { "x" } },
        { "!post.id.startsWith('a/') && post.id.match(/^(?!b)/) && !post.id.startsWith('a/')", { "a/", "b" } },
    };
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(not_page_prefixes({ text }), expected) << text;
    // Prefixes from several texts are merged in the order first met, and the repeated `x/` is kept
    // once.
    EXPECT_EQ(not_page_prefixes({ "!e.id.startsWith('x/')", "!e.id.startsWith('y/')", "!e.id.startsWith('x/')" }),
        (Names { "x/", "y/" }));
}

TEST(IndexName, ReadsTheLastPartRemovedFromIds)
{
    struct Case {
        std::string script;
        Maybe expected;
    };
    // The removed text must be a slash and exactly one name, which is returned without the slash:
    // `/index` gives `index`. `index` alone, `/` alone and `/a/b` do not fit, and neither does a
    // regular expression. Replacements on `slug` or on a `data.id` are passed over, so a later one
    // on the entry's id can still be found, as with `/readme`.
    Case const cases[] = {
        { "post.id.replace('/index', '')", "index" },
        { "id.replace( \"/_index\" , `` )", "_index" },
        { "post.id.replace('index', '')", std::nullopt },
        { "post.id.replace('/', '')", std::nullopt },
        { "post.id.replace('/a/b', '')", std::nullopt },
        { "post.id.replace('/index', 'x')", std::nullopt },
        { "post.data.id.replace('/index', '')", std::nullopt },
        { "data.id.replace('/index', '')", std::nullopt },
        { "post.slug.replace('/index', ''); post.id.replace('/readme', '')", "readme" },
        { "post.id.replace(/\\/index$/, '')", std::nullopt },
    };
    for (auto const& [script, expected] : cases)
        EXPECT_EQ(index_name(script), expected) << script;
}

TEST(DroppedPrefix, ReadsTheLeadingPartRemovedFromTheEntryId)
{
    velk::test::TempFolder root;
    velk::test::OpenProject open(root.path());
    // Supplies the variables for the template cases: `lang` is a string and can be filled in,
    // `other` is a number and cannot.
    std::string const page_script = "const lang = 'de';\nconst other = 3;\n";
    struct Case {
        std::string value;
        Maybe expected;
    };
    // The prefix is one plain name with its closing slash. In a template the variable is replaced
    // by its value, so `^${lang}/` becomes `de/`; an undeclared variable gives nothing. A `RegExp`
    // without `^` could match in the middle of an id and is refused. So are `/^en/`, which lacks
    // the slash, `a.b/` with its dot, and `a/b/` with two parts.
    Case const cases[] = {
        { "post.id.replace('en/', '')", "en/" },
        { R"(post.id.replace(/^en\//, ''))", "en/" },
        { "post.id.replace(new RegExp(`^${lang}/`), '')", "de/" },
        { R"(post.id.replace(new RegExp(`^${lang}\/`), ""))", "de/" },
        { "post.id.replace(new RegExp(`^${other}/`), '')", std::nullopt },
        { "post.id.replace(new RegExp(`^${missing}/`), '')", std::nullopt },
        { "post.id.replace(new RegExp(`${lang}/`), '')", std::nullopt },
        { "post.id.replace(/^en/, '')", std::nullopt },
        { "post.id.replace('a.b/', '')", std::nullopt },
        { "post.id.replace('a/b/', '')", std::nullopt },
        { "post.id.replace('/', '')", std::nullopt },
        { "post.id.replace('en/', 'x')", std::nullopt },
        { "post.id", std::nullopt },
    };
    for (auto const& [value, expected] : cases) {
        // Puts the expression where the entry parameter is looked up, since only a replacement
        // inside the value of `slug` is considered.
        auto const script = "return { params: { slug: " + value + " } };";
        EXPECT_EQ(dropped_prefix(script, "slug", page_script, root.path(), root.path(), {}), expected) << value;
    }
}
