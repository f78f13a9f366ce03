/*
 * Checks which links scan_links reports for a vault, with their kind, raw text, line and resolved
 * file. Most forms are tried one line at a time in blog/post.md, so that relative links start from
 * blog. Other tests cover fenced code, line numbers, the read limit and the refusal of a folder
 * outside the project. The last one feeds the line scanners very long input directly.
 */
#include "content/link_scanners.hpp"
#include "content/scan_links.hpp"
#include "vault/vault_support.hpp"

#include <nlohmann/json.hpp>

namespace velk::content {
namespace {

using ScanLinks = test::OpenVault;

struct Expected {
    std::string kind;
    std::string raw;
    std::string target; // empty: unresolved
};

// Unresolved links get an empty target here, whatever target_rel holds, so the rows can state them
// simply.
std::vector<Expected> links_of(std::vector<LinkRef> const& links, std::string const& source)
{
    std::vector<Expected> found;
    for (auto const& link : links)
        if (link.source_rel == source)
            found.push_back({ link.kind, link.raw, link.resolved ? link.target_rel : "" });
    return found;
}

// The vector comparison and GoogleTest's printer find these two by argument-dependent lookup, so
// they must stay in the namespace of Expected.
bool operator==(Expected const& a, Expected const& b) { return a.kind == b.kind && a.raw == b.raw && a.target == b.target; }
void PrintTo(Expected const& e, std::ostream* out) { *out << e.kind << " " << e.raw << " -> " << e.target; }

TEST_F(ScanLinks, LinkFormsOfOneLine)
{
    for (auto const* file : { "about.md", "intro.md", "blog/intro.md", "blog/only-here.md", "docs/index.md", "notes/a b.md",
             "guide.md", "diagram.png", "archive/Old.md", "Old.md" })
        test::write_text(vault / file, "x");
    struct Row {
        char const* line;
        std::vector<Expected> links;
    };
    // A missing note is reported with an empty target, while missing images, web links, plain
    // anchors and site routes are left out. Within a line, markdown links come before wikilinks,
    // wherever they stand. A reference definition may be indented by three spaces but not four. A
    // link that never closes also swallows the one after it.
    std::vector<Row> const rows {
        { "[A](../about.md)", { { "markdown", "../about.md", "about.md" } } },
        { "[B](intro)", { { "markdown", "intro", "intro.md" } } },
        { "[B](only-here)", { { "markdown", "only-here", "blog/only-here.md" } } },
        { "[C](docs/) [C](notes/a%20b.md#top)",
            { { "markdown", "docs/", "docs/index.md" }, { "markdown", "notes/a%20b.md#top", "notes/a b.md" } } },
        { "[D](/blog/my-post/) [E](missing.md) ![i](pics/gone.png) [F](#intro) [M](mailto:a@b.c) [W](https://x.y)",
            { { "markdown", "missing.md", "" } } },
        { "[T](guide.md \"Title\") [U](<my guide.md>) [V](a(1).md)",
            { { "markdown", "guide.md", "guide.md" }, { "markdown", "my guide.md", "" }, { "markdown", "a(1).md", "" } } },
        { "[X](x.md without close [Y](guide.md)", {} },
        { "[[Guide|Read this]] [[Guide#Setup]] ![[diagram.png]] ![[gone.png]] [[Missing note]] [[#Heading]] [[folder/]]",
            { { "wikilink", "Guide", "guide.md" }, { "wikilink", "Guide", "guide.md" }, { "embed", "diagram.png", "diagram.png" },
                { "wikilink", "Missing note", "" } } },
        { "[[archive/Old]] [[other/Old]]", { { "wikilink", "archive/Old", "archive/Old.md" }, { "wikilink", "other/Old", "Old.md" } } },
        { "[[guide]] then [m](guide.md)", { { "markdown", "guide.md", "guide.md" }, { "wikilink", "guide", "guide.md" } } },
        { "[ref]: guide.md \"Guide\"", { { "markdown", "guide.md", "guide.md" } } },
        { "   [ref]: <about.md>", { { "markdown", "about.md", "about.md" } } },
        { "    [ref]: guide.md", {} },
        { "Use `[x](guide.md)` or ``[[guide]]`` here [y](about.md)", { { "markdown", "about.md", "about.md" } } },
        { "An unclosed ` tick [y](about.md)", { { "markdown", "about.md", "about.md" } } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.line);
        // The same note is overwritten for each row, so the other files stay as fixed targets.
        test::write_text(vault / "blog/post.md", std::string("# Post\n") + row.line + "\n");
        auto links = scan_links(vault);
        ASSERT_TRUE(links) << links.error();
        EXPECT_EQ(links_of(*links, "blog/post.md"), row.links);
    }
}

TEST_F(ScanLinks, FencesLineNumbersAndTheReadCap)
{
    test::write_text(vault / "a.md", "x");
    test::write_text(vault / "n.md",
        "[one](a.md)\r\n```\n[fenced](a.md)\n```\n    [indented](a.md)\n~~~\n[fenced](a.md)\n```\n[[a]]");
    // 1,048,564 filler bytes, a newline, the 10 bytes of [in](a.md) and another newline make
    // exactly 1,048,576. The first link is thus the last thing read, and [out] lies beyond the
    // limit.
    std::string big(1'048'576 - 12, 'x');
    test::write_text(vault / "big.md", big + "\n[in](a.md)\n[out](a.md)\n");
    auto links = scan_links(vault);
    ASSERT_TRUE(links) << links.error();
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    for (auto const& link : *links)
        seen.emplace_back(link.source_rel + ":" + link.raw, link.line);
    std::ranges::sort(seen);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint32_t>> {
                        { "big.md:a.md", 2 }, { "n.md:a", 9 }, { "n.md:a.md", 1 }, { "n.md:a.md", 5 } }));
    nlohmann::json const json = links->front();
    EXPECT_EQ(json.size(), 6u);
    EXPECT_TRUE(json.contains("sourceRel") && json.contains("targetRel") && json.contains("resolved"));
}

TEST_F(ScanLinks, RefusesAVaultOutsideTheProject)
{
    test::TempFolder other;
    EXPECT_EQ(scan_links(other.path()).error(), "That location is outside the open project.");
}

TEST(LinkScanners, HostileLinesStayLinear)
{
    // Each would take quadratic time with a naive rescan; with a 1 MiB line that is minutes.
    std::string angles;
    for (int i = 0; i < 200'000; ++i)
        angles += "](<";
    EXPECT_TRUE(find_markdown_links(angles).empty());
    std::string ticks;
    // Run lengths go from 2 to 1400 and start again at 1, so most lengths occur just once in the
    // million characters, and a search for a closing run of equal length would go to the end in
    // vain.
    for (int run = 1; ticks.size() < 1'000'000; ++run)
        ticks += std::string(static_cast<std::size_t>(run % 1400 + 1), '`') + "a";
    // Masking must keep the length, so that positions in the masked line still fit the original.
    EXPECT_EQ(mask_code_spans(ticks).size(), ticks.size());
    std::string brackets;
    for (int i = 0; i < 300'000; ++i)
        brackets += "[[a";
    EXPECT_TRUE(find_wikilinks(brackets).empty());
}

}
}
