/*
 * Pins how theme version strings are ordered and tidied, through a table of pairs for
 * compare_versions and single calls for clean_version. Both skip white space and lower-case v's at
 * the front, and neither skips a capital V.
 */
#include "theme_update/versions.hpp"

#include <gtest/gtest.h>

using namespace velk::theme_update;

TEST(CompareVersions, OrdersByTheFirstThreeNumbersOnly)
{
    auto const less = std::strong_ordering::less;
    auto const equal = std::strong_ordering::equal;
    auto const greater = std::strong_ordering::greater;
    struct Row {
        char const* a;
        char const* b;
        std::strong_ordering expected;
    };
    // A part that is not a plain number counts as 0, and a missing part does too. So "1.2.3b"
    // reads as 1, 2, 0 and sorts below "1.2.1", and "V2.0.0" reads as 0.0.0.
    Row const rows[] = {
        { "1.10.0", "1.9.9", greater },
        { "2.0", "2.0.0", equal },
        { "v3.1.2", "3.1.2", equal },
        { "vv3.1.2", " 3.1.2\n", equal },
        { "1.2.3-beta.4", "1.2.3", equal },
        { "1.2.3+build.7", "1.2.3", equal },
        { "1.2.3.9", "1.2.3", equal },
        { "1.2.3b", "1.2.1", less },
        { "V2.0.0", "1.0.0", less },
        { "1.+2.0", "1.0.2", equal }, // "+" splits too: parts 1, "", 2
        { "-1.0.0", "0.1.0", equal }, // parts "", 1, 0
        { "18446744073709551615.0.0", "18446744073709551614.0.0", greater },
        { "18446744073709551616.0.0", "0.0.0", equal }, // does not fit: 0
        { "1..2", "1.0.2", equal },
        { "", "0.0.0", equal },
        { "0.0.1", "0.0.0", greater },
        { "1.0 .0", "1.0.0", equal }, // " 0" is not a number
        { "1.0.0", "1.0.1", less },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(compare_versions(row.a, row.b), row.expected);
    }
}

TEST(CleanVersion, DropsWhiteSpaceAndLowerCaseVs)
{
    EXPECT_EQ(clean_version("v1.4.0"), "1.4.0");
    EXPECT_EQ(clean_version(" vv2.1.0 "), "2.1.0");
    EXPECT_EQ(clean_version("V2.1.0"), "V2.1.0");
    // When trimming leaves nothing, the answer is nullopt, not an empty string.
    EXPECT_EQ(clean_version(" v "), std::nullopt);
    EXPECT_EQ(clean_version(""), std::nullopt);
    EXPECT_EQ(clean_version(std::nullopt), std::nullopt);
}
