/*
 * Checks that is_base64, which only validates, accepts exactly the same texts as base64_decode.
 */
#include "lib/base64.hpp"

#include <gtest/gtest.h>

TEST(Base64, TheCheapCheckAgreesWithTheDecoder)
{
    struct Row {
        std::string text;
        bool valid;
    };
    // Q is 16 (010000) and R is 17 (010001). A single byte takes only the top two bits of the
    // second character, so "QR==" leaves a set bit over and is refused.
    for (auto const& row : std::vector<Row> {
             { "", true },
             { "QQ==", true },
             { "QUI=", true },
             { "QUJD", true },
             { "QUJDRA==", true },
             { "ab+/", true },
             { "QR==", false }, // unused bits set
             { "Q===", false },
             { "QQ=", false },
             { "QQ", false },
             { "QU=D", false },
             { "QQ==QUJD", false },
             { "QUJD!A==", false },
             { "QUJD QQ==", false },
             { "ab-_", false },
         }) {
        EXPECT_EQ(velk::is_base64(row.text), row.valid) << row.text;
        EXPECT_EQ(velk::base64_decode(row.text).has_value(), row.valid) << row.text;
    }
}
