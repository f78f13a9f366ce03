/*
 * Follows frontmatter from a note's text to JSON: cutting out the block between the fences,
 * turning its YAML into JSON values, and reading both steps' result straight from a file. The
 * splitter and the mapping parser answer with an empty optional when there is nothing usable,
 * while the file reader answers with an empty object. Much of the rest guards cost: aliases,
 * repeated text and nesting let a small document stand for a huge value, so each has a refused
 * case, with accepted cases beside them.
 */
#include "support/temp_folder.hpp"
#include "vault/frontmatter.hpp"
#include "vault/yaml_to_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::vault;
using nlohmann::json;
using velk::test::TempFolder;
using velk::test::write_text;

namespace {

// An absent block and an empty one differ: `---` followed directly by `---` gives an empty string,
// not nullopt.
struct SplitRow {
    char const* name;
    std::string text;
    std::optional<std::string> block;
};

}

TEST(SplitFrontmatter, CutsTheBlockBetweenItsFences)
{
    // The opener must be the very first thing after an optional byte-order mark, so a leading
    // space rules it out. White space after a fence is tolerated, even a no-break space (C2 A0).
    // Three dots can close a block but not open one. The block keeps its own line ends, including
    // the one before the closer.
    std::vector<SplitRow> const rows {
        { "lf", "---\ntitle: A\n---\nbody\n", "title: A\n" },
        { "crlf keeps line ends", "---\r\ntitle: A\r\n---\r\nbody", "title: A\r\n" },
        { "byte-order mark", "\xEF\xBB\xBF---\ntitle: A\n---\n", "title: A\n" },
        { "dot closer", "---\ntitle: A\n...\nbody", "title: A\n" },
        { "closer last without line feed", "---\ntitle: A\n---", "title: A\n" },
        { "opener with trailing space", "--- \ntitle: A\n---\n", "title: A\n" },
        { "opener with leading space", " ---\ntitle: A\n---\n", std::nullopt },
        { "closer with trailing tab", "---\na: 1\n---\t\n", "a: 1\n" },
        { "closer with no-break space", "---\na: 1\n---\xC2\xA0\n", "a: 1\n" },
        { "empty block", "---\n---\n", "" },
        { "no line feed at all", "---", std::nullopt },
        { "unclosed", "---\ntitle: A\nbody\n", std::nullopt },
        { "dot opener is no opener", "...\na: 1\n---\n", std::nullopt },
        { "four dashes close nothing", "---\na: 1\n----\n", std::nullopt },
        { "no block", "# Title\n---\n", std::nullopt },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(split_frontmatter(row.text), row.block);
    }
}

TEST(YamlToJson, FollowsTheCoreSchema)
{
    // In the core schema `yes`, `no` and dates are plain strings, and quotes or a `!!str` tag keep
    // `12` a string. Octal 0o17 is 1 * 8 + 7 = 15 and hex 0x1F is 31. `big` is 2^64 - 1, which
    // fits an unsigned 64-bit integer but overflows a signed one.
    auto const object = yaml_mapping_to_json(
        "bool: true\nBool: False\nyes: yes\nno: No\ndate: 2024-05-06\nstamp: 2024-05-06T10:00:00Z\n"
        "int: 42\nneg: -7\nhex: 0x1F\noct: 0o17\nfloat: 1.5\nexp: 1e3\nbig: 18446744073709551615\n"
        "null1: ~\nnull2: null\nnull3:\nquoted: \"true\"\nsingle: '12'\nstr: !!str 12\ntagged: !!int \"5\"\n"
        "version: 1.2.3\nlist: [a, 1, false]\nnested:\n  inner:\n    deep: x\nblock: |\n  line one\n  line two\n");
    ASSERT_TRUE(object);
    json const expected = json::parse(R"({
        "bool": true, "Bool": false, "yes": "yes", "no": "No", "date": "2024-05-06", "stamp": "2024-05-06T10:00:00Z",
        "int": 42, "neg": -7, "hex": 31, "oct": 15, "float": 1.5, "exp": 1000.0, "big": 18446744073709551615,
        "null1": null, "null2": null, "null3": null, "quoted": "true", "single": "12", "str": "12", "tagged": 5,
        "version": "1.2.3", "list": ["a", 1, false], "nested": {"inner": {"deep": "x"}},
        "block": "line one\nline two\n"})");
    EXPECT_EQ(*object, expected);
    // nlohmann compares numbers by value across types, so 42 and 42.0 are equal to it. Only these
    // two checks look at the stored type.
    EXPECT_TRUE((*object)["float"].is_number_float());
    EXPECT_TRUE((*object)["int"].is_number_integer());
}

TEST(YamlToJson, GivesNothingForWhatIsNotAMapping)
{
    // Valid YAML of another kind (a list, a word, nothing at all) and broken syntax give the same
    // answer, so a caller cannot tell them apart.
    for (std::string_view text : { "- a\n- b\n", "word\n", "", "# only a comment\n", "a: [1, 2\n", "a: 1\n a: 2\n b" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(yaml_mapping_to_json(text));
    }
}

TEST(YamlToJson, SharesAliasesUpToTheNodeLimit)
{
    auto const small = yaml_mapping_to_json("base: &b {x: 1}\ncopy: *b\n");
    ASSERT_TRUE(small);
    EXPECT_EQ((*small)["copy"], json::parse(R"({"x": 1})"));

    // Nine levels of ten aliases each stand for 10^9 strings; the builder stops at its node limit.
    std::string bomb = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 9; ++level) {
        auto const prev = "*a" + std::to_string(level - 1);
        bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            bomb += (i ? ", " : "") + prev;
        bomb += "]\n";
    }
    EXPECT_FALSE(yaml_mapping_to_json(bomb));
    // The alias points at a list that is still being built; expanding it would never end.
    EXPECT_FALSE(yaml_mapping_to_json("a: &a [x, *a]\n")) << "an alias inside its own anchor";
}

TEST(YamlToJson, CountsTheTextEveryAliasRepeats)
{
    // Few nodes, but each alias repeats a long text: 400 copies of 64 KiB would be 25 MiB.
    std::string const big = std::string(64 * 1024, 'x');
    std::string bomb = "big: &big " + big + "\ncopies: [";
    for (int i = 0; i < 400; ++i)
        bomb += i ? ", *big" : "*big";
    bomb += "]\n";
    EXPECT_FALSE(yaml_mapping_to_json(bomb));
    // The same through an anchored list of copies, and through keys.
    std::string nested = "big: &big " + big + "\nten: &ten [*big, *big, *big, *big, *big, *big, *big, *big, *big, *big]\nall: [";
    // Only forty aliases stand in `all`, but each brings ten copies: 40 * 10 = 400 again. An alias
    // therefore has to be charged for everything beneath it, not just for its own node.
    for (int i = 0; i < 40; ++i)
        nested += i ? ", *ten" : "*ten";
    EXPECT_FALSE(yaml_mapping_to_json(nested + "]\n"));

    // A long text used a few times is fine.
    auto const few = yaml_mapping_to_json("big: &big " + big + "\ncopies: [*big, *big, *big]\n");
    ASSERT_TRUE(few);
    EXPECT_EQ((*few)["copies"].size(), 3u);
    EXPECT_EQ((*few)["copies"][2], big);
}

// One anchored 7,000-character text used 2,280 times: a 16 MB value from a 14 KB document. It stays
// within the fixed ceilings, but not within a small multiple of its own size.
std::string alias_heavy_block()
{
    std::string block = "text: &t " + std::string(7000, 'x') + "\ncopies: [";
    for (int i = 0; i < 2280; ++i)
        block += i ? ",*t" : "*t";
    return block + "]\n";
}

TEST(YamlToJson, ADocumentExpandsToASmallMultipleOfItsOwnSize)
{
    auto const block = alias_heavy_block();
    // Guards the setup: 9 + 7,000 + 10 + 6,839 + 2 = 13,860 bytes, against 2,280 * 7,000 =
    // 15,960,000 once expanded. Were the document itself larger, the refusal below would prove
    // less.
    ASSERT_LT(block.size(), 16'000u);
    EXPECT_FALSE(yaml_mapping_to_json(block));
    // The same aliases in a short document under the floor are fine.
    auto const few = yaml_mapping_to_json("t: &t " + std::string(7000, 'x') + "\ncopies: [*t, *t, *t, *t, *t]\n");
    ASSERT_TRUE(few);
    // Five copies make 35,000 characters out of about 7,000, which is still accepted.
    EXPECT_EQ((*few)["copies"].size(), 5u);
}

TEST(YamlToJson, AliasesOfManyDocumentsShareOneBudget)
{
    auto const document = "t: &t " + std::string(1000, 'x') + "\ncopies: [*t, *t, *t]\n";
    // Handed over by pointer and drawn down from call to call, so it must outlive every parse that
    // uses it. A new budget for each document would let all ten through.
    AliasBudget budget(10'000);
    int read = 0;
    for (int i = 0; i < 10; ++i)
        read += yaml_mapping_to_json(document, { .alias_budget = &budget }) ? 1 : 0;
    // Each document's three aliases cost about 3,000: three fit, the rest read as nothing.
    EXPECT_EQ(read, 3);
    EXPECT_TRUE(yaml_mapping_to_json("plain: text\n", { .alias_budget = &budget })) << "no alias, no charge";
}

TEST(YamlToJson, ReadsValidTextAsUtf8WhateverItsFirstBytes)
{
    // Valid UTF-8 whose NUL bytes look like UTF-16 or UTF-32; read that way, "x\xD8\x80" would pair
    // into a lone surrogate and the JSON would hold bytes that are not UTF-8.
    for (auto const& text : { std::string("a\0:\0 \0x\xD8\x80\0\n", 12), std::string("\0a\0:\0 \xD8\x80x\0\n", 11),
             std::string("k\0\0\0:\0\0\0 \0\0\0\xF0\x9F\x98\x80\n", 17) }) {
        // The texts hold NUL bytes, which is why they are built with explicit lengths and printed
        // in escaped form.
        SCOPED_TRACE(::testing::PrintToString(text));
        for (auto const& read : { yaml_to_json(text), std::optional(frontmatter_object(text)) }) {
            if (read) {
                // With its default error handler dump() throws on bytes that are not UTF-8, so not
                // throwing is the actual check. Refusing the text altogether is accepted as well.
                EXPECT_NO_THROW((void)read->dump());
            }
        }
    }
    EXPECT_EQ(yaml_mapping_to_json("\xEF\xBB\xBFtitle: A\n"), json::parse(R"({"title": "A"})"));
}

TEST(YamlToJson, RefusesDeepNesting)
{
    // A parser that recurses once per bracket could run out of stack on this, so the refusal has
    // to come before the depth is reached.
    std::string const flow = "a: " + std::string(100'000, '[') + std::string(100'000, ']') + "\n";
    EXPECT_FALSE(yaml_mapping_to_json(flow));
    std::string block;
    // The same idea without brackets: each key sits two spaces deeper than the last, so counting
    // brackets alone would miss it.
    for (int depth = 0; depth < 200; ++depth)
        block += std::string(static_cast<std::size_t>(depth) * 2, ' ') + "k:\n";
    EXPECT_FALSE(yaml_mapping_to_json(block));
    EXPECT_TRUE(yaml_mapping_to_json("a: " + std::string(30, '[') + std::string(30, ']') + "\n"));
}

TEST(ReadNoteParts, ReadsTheHeadAndReadsOnOnlyForAnOpenBlock)
{
    TempFolder temp;
    struct Row {
        char const* name;
        std::string text;
        json expected;
    };
    std::string const long_value(20'000, 'x');
    std::string const padding(9'000, 'p');
    // The reader looks at the head of the file first and reads on only while a block is open. In
    // `unclosed past the cap` a closer does exist, but after 1.1 million bytes, beyond the point
    // where reading stops. A fence pair further down a long body is not frontmatter. The literal
    // "a\xFF" "b" is split because a hex escape would otherwise swallow the `b` as another digit.
    std::vector<Row> const rows {
        { "short", "---\ntitle: A\n---\nbody\n", { { "title", "A" } } },
        { "bom and crlf", "\xEF\xBB\xBF---\r\ntitle: A\r\n---\r\n", { { "title", "A" } } },
        { "block past the head", "---\nlong: " + long_value + "\nafter: 1\n---\nbody\n", { { "long", long_value }, { "after", 1 } } },
        { "bom then block past the head", "\xEF\xBB\xBF---\nlong: " + long_value + "\n---\n", { { "long", long_value } } },
        { "unclosed short file", "---\ntitle: A\n" + std::string(80, 'b'), json::object() },
        { "unclosed past the head", "---\ntitle: A\n" + std::string(30'000, 'b'), json::object() },
        { "unclosed past the cap", "---\nt: " + std::string(1'100'000, 'b') + "\n---\n", json::object() },
        { "no block, long body", padding + "\n---\na: 1\n---\n", json::object() },
        { "list block", "---\n- a\n- b\n---\n", json::object() },
        { "invalid utf-8 replaced", "---\nt: a\xFF" "b\n---\n", { { "t", "a\xEF\xBF\xBD" "b" } } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const file = temp / "note.md";
        write_text(file, row.text);
        EXPECT_EQ(read_note_parts(file.string()), row.expected);
    }
    // A missing file and a folder read just like a note without frontmatter; no error reaches the
    // caller.
    EXPECT_EQ(read_note_parts((temp / "missing.md").string()), json::object());
    EXPECT_EQ(read_note_parts(temp.path().string()), json::object()) << "a folder";
}
