/*
 * Tests how values and blocks that a site marked in comments are moved into a new release of the
 * same file. marked_spans finds single values and block_spans finds runs of lines, both as offsets
 * into the text; value_kind and same_value compare what was found. carry_marked is then tested as
 * a whole: it puts the site's text into the release's spans and returns the new text with a Carry,
 * which reports what was carried and what was not, and why.
 */
#include "theme_update/carry_marked.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velk::theme_update {

// Googletest finds this through the namespace of Carry, so it must stay outside the unnamed
// namespace below. Failures then show the report as JSON instead of raw bytes.
void PrintTo(Carry const& carry, std::ostream* out)
{
    *out << nlohmann::json(carry).dump();
}

namespace {

using Texts = std::map<std::string, std::string>;

// Turns offsets into text so that rows can be written as plain strings. `end` is exclusive: in "//
// [CONFIG:T]\na: 5" the value spans 17 to 18, which gives "5".
Texts texts_of(std::string_view text, std::map<std::string, Span> const& spans)
{
    Texts texts;
    for (auto const& [key, span] : spans)
        texts[key] = std::string(text.substr(span.start, span.end - span.start));
    return texts;
}

TEST(MarkedSpans, ValuesFoundBesideOrBelowTheirMarker)
{
    struct Case {
        char const* text;
        // Empty when a marker leads to no value, as with a type declaration ending in a semicolon
        // or a name with nothing after its colon.
        Texts values;
    };
    // Two lines between marker and value are still bridged, three are too far. A value ends at a
    // comma outside brackets, quotes and comments, so fn(a, b) stays whole, and a trailing comment
    // is cut off. When a key is marked twice, the later value wins: T gives 2, not 1.
    for (auto const& [text, values] : std::vector<Case> {
             { "  title: 'A', // [CONFIG:T] the title\n", { { "T", "'A'" } } },
             { "  // [CONFIG:T]\n\n  // a note\n  title: \"x, y\",\n", { { "T", "\"x, y\"" } } },
             { "// [CONFIG:T]\n\n\n\ntitle: 'too far'\n", {} },
             { "// [CONFIG:T]\ntitle: string;\n", {} },
             { "// [CONFIG:T]\ntitle: string ;\n", {} },
             { "// [CONFIG:T]\nnav: [\n  { a: 1 }, // first, really\n  'b',\n],\nnext: 1,\n",
                 { { "T", "[\n  { a: 1 }, // first, really\n  'b',\n]" } } },
             { "// [CONFIG:T]\nx: fn(a, b) ,\n", { { "T", "fn(a, b)" } } },
             { "// [CONFIG:T]\n'quoted-name': `tpl ${x, y}`,\n", { { "T", "`tpl ${x, y}`" } } },
             { "// [CONFIG:T]\na: 1 /* one, two */ + 2 // end\n", { { "T", "1 /* one, two */ + 2" } } },
             { "const c = { // [CONFIG:T]\n  a: 'x' }\n", { { "T", "'x'" } } },
             { "// [CONFIG:T]\na: 5", { { "T", "5" } } },
             { "// [CONFIG:T]\r\na: 5,\r\n", { { "T", "5" } } },
             { "// [CONFIG:T]\r\na: 5\r\n", { { "T", "5" } } },
             { "// [CONFIG:T]\na:\n", {} },
             { "// [CONFIG:T]\na :5\n", { { "T", "5" } } },
             { "// [CONFIG:T]\nplain text here\n", {} },
             { "// [CONFIG:T]\na: 1,\n// [CONFIG:T]\nb: 2,\n// [CONFIG:U]\nc: 'it''s'\n",
                 { { "T", "2" }, { "U", "'it''s'" } } },
         }) {
        EXPECT_EQ(texts_of(text, marked_spans(text)), values) << text;
    }
}

TEST(BlockSpans, TheWholeLinesBetweenTheMarkerLines)
{
    struct Case {
        char const* text;
        // A block with no lines still has an entry with empty text, which differs from having no
        // entry at all.
        Texts blocks;
    };
    // The text runs from the line after the start marker up to the line of the end marker, line
    // breaks included. Markers count only inside comments and with upper-case names. A second
    // start before an end discards the first, so "old" is dropped and "new" is kept, and of two
    // complete blocks with one name the later wins.
    for (auto const& [text, blocks] : std::vector<Case> {
             { "a\n// [LINKS_START]\nx\ny\n  // [LINKS_END]\nb\n", { { "LINKS", "x\ny\n" } } },
             { "{/* [NAV_START] */}\n<a/>\n{/* [NAV_END] */}\n", { { "NAV", "<a/>\n" } } },
             { "/*\n * [HEAD_START]\n * [HEAD_END]\n */\n", { { "HEAD", "" } } },
             { "code [A_START]\nx\n// [A_END]\n", {} },
             { "// [A_END]\nx\n// [A_START]\ny\n", {} },
             { "// [A_START]\nold\n// [A_START]\nnew\n// [A_END]\n", { { "A", "new\n" } } },
             { "// [A_START]\none\n// [A_END]\n// [A_START]\ntwo\n// [A_END]", { { "A", "two\n" } } },
             { "// [CONFIG:X_START]\nx\n// [CONFIG:X_END]\n", {} },
             { "// [lower_START]\nx\n// [lower_END]\n", {} },
             { "// [A_START]", {} },
             { "// [A_START]\r\nx\r\n// [A_END]\r\n", { { "A", "x\r\n" } } },
         }) {
        EXPECT_EQ(texts_of(text, block_spans(text)), blocks) << text;
    }
}

TEST(MarkedValues, KindsAndSameness)
{
    // Outer spaces are ignored and the spelling must match exactly: True is no bool. Infinity and
    // NaN count as numbers, while an unfinished exponent such as 1e and hexadecimal do not.
    for (auto const& [text, kind] : std::vector<std::pair<std::string, std::string>> {
             { " 'a' ", "string" }, { "\"a\"", "string" }, { "`a`", "string" }, { "[1]", "array" }, { "{}", "object" },
             { "true", "bool" }, { "false", "bool" }, { "True", "other" }, { "-1.5e3", "number" }, { "+.5", "number" },
             { "5.", "number" }, { "Infinity", "number" }, { "NaN", "number" }, { "1e", "other" }, { "0x10", "other" },
             { "", "other" }, { "fn()", "other" } })
        EXPECT_EQ(value_kind(text), kind) << text;

    // Lines are compared without outer whitespace, and blank lines are skipped. Both sides come
    // down to [ then 'a', then 'b' then ], whatever their line endings.
    EXPECT_TRUE(same_value("[\n  'a',\n\n  'b'\n]", "[\r\n'a',  \r\n'b'\r\n]"));
    // Spacing inside a line does count, here the blank after the comma.
    EXPECT_FALSE(same_value("['a', 'b']", "['a','b']"));
    EXPECT_TRUE(has_marked_blocks("// [CONFIG:A]\n// [B_START]\n"));
    // Both marker pieces must occur, but in any order and without forming a proper marker. One
    // kind alone, as in the two checks below, is not enough.
    EXPECT_TRUE(has_marked_blocks("_START] [CONFIG:"));
    EXPECT_FALSE(has_marked_blocks("// [CONFIG:A]\na: 1,\n"));
    EXPECT_FALSE(has_marked_blocks("// [B_START]\n"));
}

struct CarryCase {
    char const* name;
    std::string site;
    // When present, a site value equal to the base's counts as untouched and the release's new
    // value stands.
    std::optional<std::string> base;
    std::string release;
    std::string expected;
    // Filled by position: carried values, then marks not carried with their reason, then carried
    // blocks.
    Carry carry;
};

// The site's text goes where the release has the mark, and everything around it is the release's,
// including new comments and the marker lines themselves.
TEST(CarryMarked, SiteMarksGoIntoTheReleaseText)
{
    // In the row of shared lines OUTER starts first in the release and is carried whole. T and
    // [INNER] lie inside it and are reported as "overlap", although their site text arrives as
    // part of OUTER. Blocks that were not carried are reported in brackets, values without. A
    // dropped block with only blank lines is not reported, as nothing of the user's is lost.
    // Carried names follow the release's order, so A comes before B although the site has B first.
    std::vector<CarryCase> const cases {
        { "a changed value is carried into the release's place for it",
            "const c = {\n  // [CONFIG:TITLE]\n  title: 'My blog',\n  count: 3,\n};\n", std::nullopt,
            "const c = {\n  // new comment\n  // [CONFIG:TITLE]\n  title: 'Theme',\n  count: 4,\n};\n",
            "const c = {\n  // new comment\n  // [CONFIG:TITLE]\n  title: 'My blog',\n  count: 4,\n};\n",
            { { "TITLE" }, {}, {} } },
        { "a value the site left as the base had it is not carried", "// [CONFIG:T]\nt: 'Theme',\n",
            "// [CONFIG:T]\nt: 'Theme',\n", "// [CONFIG:T]\nt: 'Theme 2',\n", "// [CONFIG:T]\nt: 'Theme 2',\n", {} },
        { "without a base the site's value wins", "// [CONFIG:T]\nt: 'Theme',\n", std::nullopt,
            "// [CONFIG:T]\nt: 'Theme 2',\n", "// [CONFIG:T]\nt: 'Theme',\n", { { "T" }, {}, {} } },
        { "indentation and blank lines alone are no change", "// [CONFIG:N]\nn: [\n'a',\n\n'b'],\n", std::nullopt,
            "// [CONFIG:N]\nn: [\n    'a',\n    'b'],\n", "// [CONFIG:N]\nn: [\n    'a',\n    'b'],\n", {} },
        { "a value of another kind is reported", "d: true, // [CONFIG:DRAFT]\n", std::nullopt,
            "d: 'yes', // [CONFIG:DRAFT]\n", "d: 'yes', // [CONFIG:DRAFT]\n", { {}, { { "DRAFT", "kind" } }, {} } },
        { "marks the release dropped are reported, a blank block silently",
            "// [CONFIG:OLD]\no: 1,\n// [GONE_START]\nmine\n// [GONE_END]\n// [EMPTY_START]\n  \n// [EMPTY_END]\n",
            std::nullopt, "x: 1,\n", "x: 1,\n", { {}, { { "OLD", "gone" }, { "[GONE]", "gone" } }, {} } },
        { "a block keeps the release's marker lines and takes the site's lines",
            "  // [LINKS_START] site's marker words\n  a,\n  b,\n  // [LINKS_END]\n", std::nullopt,
            "head\n  /* [LINKS_START] */\n  z,\n  /* [LINKS_END] */\ntail\n",
            "head\n  /* [LINKS_START] */\n  a,\n  b,\n  /* [LINKS_END] */\ntail\n", { {}, {}, { "LINKS" } } },
        { "a block the site left as the base had it is not carried", "// [B_START]\nbase\n// [B_END]\n",
            "// [B_START]\nbase\n// [B_END]\n", "// [B_START]\nnext\n// [B_END]\n", "// [B_START]\nnext\n// [B_END]\n",
            {} },
        { "marks sharing lines: the first in the release is carried, the other reported",
            "// [OUTER_START]\n// [CONFIG:T]\nt: 'mine',\nmine\n// [INNER_START]\nin mine\n// [INNER_END]\n// [OUTER_END]\n",
            std::nullopt,
            "// [OUTER_START]\n// [CONFIG:T]\nt: 'theirs',\n// [INNER_START]\nin theirs\n// [INNER_END]\n// [OUTER_END]\n",
            "// [OUTER_START]\n// [CONFIG:T]\nt: 'mine',\nmine\n// [INNER_START]\nin mine\n// [INNER_END]\n// [OUTER_END]\n",
            { {}, { { "T", "overlap" }, { "[INNER]", "overlap" } }, { "OUTER" } } },
        { "marks on neighbouring lines are both carried, in the release's order",
            "// [CONFIG:B]\nb: 2,\n// [CONFIG:A]\na: 1,\n", std::nullopt, "// [CONFIG:A]\na: 0,\nb: 0, // [CONFIG:B]\n",
            "// [CONFIG:A]\na: 1,\nb: 2, // [CONFIG:B]\n", { { "A", "B" }, {}, {} } },
        { "an object value is carried whole past a comment inside it",
            "// [CONFIG:SOCIAL]\nsocial: {\n  x: 'me', // handle, not url\n  gh: 'me',\n},\nrest: 1,\n", std::nullopt,
            "// [CONFIG:SOCIAL]\nsocial: {\n  x: '',\n},\nrest: 2,\n",
            "// [CONFIG:SOCIAL]\nsocial: {\n  x: 'me', // handle, not url\n  gh: 'me',\n},\nrest: 2,\n",
            { { "SOCIAL" }, {}, {} } },
        { "a type declaration is not a marked value", "// [CONFIG:T]\ntitle: MyType;\n", std::nullopt,
            "// [CONFIG:T]\ntitle: string;\n", "// [CONFIG:T]\ntitle: string;\n", {} },
    };
    for (auto const& test : cases) {
        std::optional<std::string_view> base;
        if (test.base)
            base = *test.base;
        auto const [text, carry] = carry_marked(test.site, base, test.release);
        EXPECT_EQ(text, test.expected) << test.name;
        // Checked apart from the text, because a mark can be reported while the release text stays
        // the same, as when true meets 'yes' and the kinds differ.
        EXPECT_EQ(carry, test.carry) << test.name;
    }
}

TEST(CarryMarked, ReportReadsAsTheInterfaceExpects)
{
    Carry const carry { { "TITLE" }, { { "[LINKS]", "gone" } }, { "NAV" } };
    // nlohmann::json sorts object keys by default, so blocks comes first here although it is the
    // last part of the initializer.
    EXPECT_EQ(nlohmann::json(carry).dump(),
        R"({"blocks":["NAV"],"carried":["TITLE"],"notCarried":[{"key":"[LINKS]","reason":"gone"}]})");
}

}
}
