/*
 * Checks three text functions against tables and single examples: hiding credentials inside free
 * text that contains addresses, turning a status number into a short line, and percent-encoding a
 * query value. The cases share no state, so rows can be added or moved freely, and a failing table
 * row prints its input.
 */
#include "net/query_escape.hpp"
#include "net/reason_phrase.hpp"
#include "net/redact.hpp"

#include <gtest/gtest.h>

namespace velk::net {
namespace {

TEST(RedactSecrets, MasksUserInfoAndKeyValuesOnly)
{
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // A key counts by its ending, whatever its case, so monkey=banana is masked too, while key= in
    // text without an address stays. User info runs to the last @ before the path: a@b@host loses
    // both parts, but an @ inside the path is kept.
    for (auto const& [text, expected] : std::initializer_list<Case> {
             { "error sending request for url (https://user:pw@host.example/a?key=s3cr3t&q=cats)",
                 "error sending request for url (https://***@host.example/a?key=***&q=cats)" },
             { "https://pixabay.com/api/?KEY=abc&q=x", "https://pixabay.com/api/?KEY=***&q=x" },
             { "http://h/?apikey=abc;api_key=def#key=ghi", "http://h/?apikey=***;api_key=***#key=***" },
             { "http://token@h:8080/p http://plain.example/p?monkey=banana",
                 "http://***@h:8080/p http://plain.example/p?monkey=***" },
             { "(http://a@b@host/x)", "(http://***@host/x)" },
             { "no address here, key= nothing", "no address here, key= nothing" },
             { "http://host/path@not-user-info", "http://host/path@not-user-info" },
             { "", "" },
         })
        EXPECT_EQ(redact_secrets(text), expected) << text;
}

TEST(ReasonPhrase, NamesKnownCodesAndSaysSoForOthers)
{
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(401), "401 Unauthorized");
    EXPECT_EQ(status_text(302), "302 Found");
    EXPECT_EQ(status_text(500), "500 Internal Server Error");
    EXPECT_EQ(status_text(100), "100 Continue");
    EXPECT_EQ(status_text(511), "511 Network Authentication Required");
    // A number without a known phrase keeps its digits and gets a fixed placeholder.
    EXPECT_EQ(status_text(599), "599 <unknown status code>");
    EXPECT_EQ(status_text(299), "299 <unknown status code>");
}

TEST(EscapeQuery, KeepsUnreservedAndEscapesEveryOtherByte)
{
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // Escaping goes byte by byte: é is two bytes in UTF-8 and gives %C3%A9. The row with a zero
    // byte passes its length, 3, because a view of the bare literal would end after the a.
    for (auto const& [text, expected] : std::initializer_list<Case> {
             { "red fox", "red%20fox" },
             { "cats&page=9", "cats%26page%3D9" },
             { "a-b.c_d~e", "a-b.c_d~e" },
             { "café", "caf%C3%A9" },
             { "+/?#%", "%2B%2F%3F%23%25" },
             { std::string_view("a\0b", 3), "a%00b" },
             { "", "" },
         })
        EXPECT_EQ(escape_query(text), expected) << text;
}

}
}
