/*
 * Table-driven checks of two text conversions: titles into slugs, and typed addresses into
 * normalised web URLs or an error message. Each row runs under a trace of its input, so a failure
 * names the row.
 */
#include "text/slug.hpp"
#include "text/web_url.hpp"

#include <gtest/gtest.h>

using namespace velk::text;

TEST(Slugify, KeepsLettersAndDigitsOfAnyScript)
{
    // A run of other characters becomes one hyphen, and none is left at the ends, so "Version 2.0
    // — final" gives "version-2-0-final". A leading underscore survives only when something
    // follows it; "_" alone falls back to "untitled". Lower-casing depends on position: the last Σ
    // becomes ς, the others σ.
    std::vector<std::pair<std::string, std::string>> const rows {
        { "Hello, World!", "hello-world" },
        { "_Early Notes", "_early-notes" },
        { "Ça va?", "ça-va" },
        { "___", "untitled" },
        { "", "untitled" },
        { "_", "untitled" },
        { "  --Leading and trailing--  ", "leading-and-trailing" },
        { "ÜBER straße", "über-straße" },
        { "日本語 テキスト", "日本語-テキスト" },
        { "Version 2.0 — final", "version-2-0-final" },
        { "_ x", "_x" },
        { "ΣΊΣΥΦΟΣ", "σίσυφος" },
        { "Ⅻ chapters ½", "ⅻ-chapters-½" },
        { "!!!", "untitled" },
    };
    for (auto const& [text, slug] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(slugify(text), slug);
    }
}

TEST(WebUrl, NormalisesHttpAddressesAndRefusesOthers)
{
    struct Row {
        std::string text;
        std::string expected;
    };
    // Scheme and host are lower-cased but the path keeps its case. Port 80 is dropped as the
    // default for http, while 8443 stays. "example.com" has no scheme and so is not a URL at all,
    // whereas "mailto:" parses and is refused for its scheme.
    std::vector<Row> const rows {
        { "  HTTPS://Example.COM/Path?q=1#Top  ", "https://example.com/Path?q=1#Top" },
        { "http://example.com", "http://example.com/" },
        { "http://example.com:80/a", "http://example.com/a" },
        { "https://example.com:8443/a", "https://example.com:8443/a" },
        { "https://example.com/a/../b/./c", "https://example.com/b/c" },
        { "https://example.com/a b", "https://example.com/a%20b" },
        { "https://bücher.de/x", "https://xn--bcher-kva.de/x" },
        { "http://[::1]:3000/", "http://[::1]:3000/" },
        { "mailto:someone@example.com", "error: only http(s) URLs are allowed" },
        { "javascript:alert(1)", "error: only http(s) URLs are allowed" },
        { "ftp://example.com/file", "error: only http(s) URLs are allowed" },
        { "file:///etc/passwd", "error: only http(s) URLs are allowed" },
        { "example.com", "error: not a valid URL" },
        { "", "error: not a valid URL" },
        { "http://", "error: not a valid URL" },
        { "//example.com/x", "error: not a valid URL" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        auto const result = web_url(row.text);
        // Success and failure are folded into one string so that a single column can expect
        // either.
        EXPECT_EQ(result ? *result : "error: " + result.error(), row.expected);
    }
}
