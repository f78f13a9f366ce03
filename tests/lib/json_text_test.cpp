/*
 * Checks json_truthy against a table: null, false, zeros and the empty string read as false, while
 * empty arrays and objects read as true.
 */
#include "lib/json_text.hpp"

#include <gtest/gtest.h>

using nlohmann::json;
using velk::json_truthy;

TEST(JsonTruthy, ReadsValuesAsFlags)
{
    std::vector<std::pair<json, bool>> const rows {
        { nullptr, false }, { true, true }, { false, false }, { 0, false }, { 0.0, false }, { -1, true },
        { 0.5, true }, { "", false }, { "no", true }, { json::array(), true }, { json::object(), true },
    };
    for (auto const& [value, truthy] : rows) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(json_truthy(value), truthy);
    }
}
