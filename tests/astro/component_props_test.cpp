/*
 * Checks how a component's props are read from its source text, with no files involved. Names come
 * from file stems, and props come either from a declared type or, with less detail, from the
 * destructuring of the props object. Both readings yield the same record, so the tables compare
 * whole lists, order included. A last test fixes the JSON form of that record.
 */
#include "astro/component_props.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velk::astro;

namespace {

// Left at its defaults, this is a required prop about which only the name is known, the form that
// plain destructuring yields.
PropInfo prop(std::string name, std::string type = "unknown", bool optional = false,
    std::optional<std::string> default_value = std::nullopt)
{
    return { std::move(name), std::move(type), optional, std::move(default_value) };
}

using Props = std::vector<PropInfo>;

}

// Hyphens, underscores and spaces split words, and runs of them count once. Only the first
// character of a word is changed, so "iPhone-frame" keeps its inner capital and becomes
// "IPhoneFrame". A stem of separators alone gives an empty name.
TEST(ComponentProps, PascalCase)
{
    struct Row {
        char const* stem;
        char const* name;
    } const rows[] = {
        { "hero-banner", "HeroBanner" },
        { "card_grid item", "CardGridItem" },
        { "Button", "Button" },
        { "x--y__z", "XYZ" },
        { "iPhone-frame", "IPhoneFrame" },
        { "éclair", "Éclair" },
        // Full case mapping: one character may become several.
        { "ßtraße", "SStraße" },
        { "- _", "" },
        { "", "" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.stem);
        EXPECT_EQ(pascal_case(row.stem), row.name);
    }
}

// Candidates are ranked by name and not by position: in the ranking rows the losing type stands
// first in the text. A row without props expects no value at all, which is different from an empty
// list. A member with no type after its colon, such as "label:", is still a prop, of type
// "unknown".
TEST(ComponentProps, PropsTypeMembers)
{
    struct Row {
        char const* name;
        char const* text;
        std::optional<Props> props;
    } const rows[] = {
        { "interface with types and optionality",
            "interface Props {\n  title: string;\n  count?: number,\n  readonly tone?: 'a' | 'b';\n}",
            Props { prop("title", "string"), prop("count", "number", true), prop("tone", "'a' | 'b'", true) } },
        { "type alias of an object literal", "type Props = {\n  href: string\n  label:\n}",
            Props { prop("href", "string"), prop("label") } },
        { "methods, index signatures, comments and generic members left out",
            "interface Props {\n  // note: here\n  * star: x\n  [key: string]: unknown;\n  onClick(e: Event): void;\n"
            "  map<T>: T;\n  'quoted': string;\n  ok: boolean;\n}",
            Props { prop("ok", "boolean") } },
        { "an extends clause with type arguments of its own",
            "interface Props extends Omit<HTMLAttributes<'a'>, 'href'>, B<{ c: D }> {\n  href: string;\n}",
            Props { prop("href", "string") } },
        { "type parameters", "interface Props<T extends string = 'x'> {\n  as?: T;\n}", Props { prop("as", "T", true) } },
        { "the component's own name ranks with Props",
            "interface OtherProps {\n  other: string;\n}\ninterface CardProps {\n  own: string;\n}",
            Props { prop("own", "string") } },
        { "a name starting with the component's ranks before any other",
            "interface ZProps {\n  z: string;\n}\ninterface CardExtraProps {\n  extra: string;\n}",
            Props { prop("extra", "string") } },
        { "an empty best candidate gives way to the next",
            "interface Props {}\ntype CardProps = {\n  own: string;\n}", Props { prop("own", "string") } },
        { "names not ending in Props are no candidates", "interface Options {\n  a: string;\n}", std::nullopt },
        // An intersection alias has no block of its own: the destructuring after it is no type.
        { "an alias without a block of its own",
            "type Props = A & B<'span'>;\nconst {\n  text,\n  class: customClass,\n} = Astro.props;", std::nullopt },
        { "an extends clause ended by a semicolon", "interface Props extends A;\nconst { a: b } = x;", std::nullopt },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // The component name is the same for all rows; the ranking rows rely on it, as CardProps
        // and CardExtraProps win only for a component named Card.
        EXPECT_EQ(find_props_type(row.text, "Card"), row.props);
    }
}

// The input is the text between the braces. The key outside counts, not the local name: "class:
// className" gives "class". A default makes the prop optional and is kept as written, and commas
// inside brackets do not split it, so "[1, 2]" stays whole. Rest elements, nested patterns, quoted
// keys and names starting with a digit give nothing.
TEST(ComponentProps, Destructuring)
{
    struct Row {
        char const* text;
        Props props;
    } const rows[] = {
        { " title, size = 'md', class: className, ...rest ",
            { prop("title"), prop("size", "unknown", true, "'md'"), prop("class") } },
        { "items = [1, 2], onPick = (a, b) => a, style = { a: 1 }",
            { prop("items", "unknown", true, "[1, 2]"), prop("onPick", "unknown", true, "(a, b) => a"),
                prop("style", "unknown", true, "{ a: 1 }") } },
        { "label: text = \"x\"", { prop("label", "unknown", true, "\"x\"") } },
        { "{ nested }, 'quoted', , 1st", {} },
        { "", {} },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(destructured_props(row.text), row.props);
    }
}

// Without a default the key is missing rather than null. A default is source text, so 1 is written
// as the string "1".
TEST(ComponentProps, JsonLeavesOutAnAbsentDefault)
{
    EXPECT_EQ(nlohmann::json(prop("a", "string", true)), nlohmann::json::parse(R"({"name":"a","type":"string","optional":true})"));
    EXPECT_EQ(nlohmann::json(prop("b", "unknown", true, "1")),
        nlohmann::json::parse(R"({"name":"b","type":"unknown","optional":true,"default":"1"})"));
}
