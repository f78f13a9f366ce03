/*
 * Checks how text from the web page becomes either a BridgeCall or a BadCall. When parsing fails,
 * an id met before the fault is still recovered, so that the error can be sent back to the caller
 * waiting under it.
 */
#include "platform/gtk/bridge_message.hpp"

#include <gtest/gtest.h>

using namespace velk::gtk;
using nlohmann::json;

// Every message that carries an id is answered, even when the rest cannot be read; one without an id has
// nobody waiting.
TEST(BridgeMessage, AnUnreadableCallWithAnIdStillGetsAnAnswer)
{
    struct Row {
        std::string name;
        std::string text;
        // Null means that no id could be recovered, as when it comes only after the fault.
        json id;
        std::string error;
    } const rows[] {
        { "a lone surrogate, as JSON.stringify writes it", R"({"id":7,"cmd":"write_note","args":{"content":"\ud800"}})", 7,
            "Velk could not read the call: parse error at line 1, column 53: syntax error while parsing value - invalid "
            "string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud800\"'." },
        { "cut-off text", R"({"id":8,"cmd":"write_note","args":{"content":"abc)", 8,
            "Velk could not read the call: parse error at line 1, column 50: syntax error while parsing value - invalid "
            "string: missing closing quote; last read: '\"abc'." },
        { "a hundred thousand levels", R"({"id":9,"cmd":"prefs_set","args":{"value":)" + std::string(100'000, '['), 9,
            "Velk could not read the call: nested more than 130 levels deep." },
        { "no id before the fault", R"({"cmd":"x","args":{"a":"\ud800"},"id":3})", nullptr, "" },
        { "not JSON at all", "}{", nullptr, "" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto parsed = parse_bridge_call(row.text);
        // Null if the text was read as a proper call, which fails the test before `bad` is used.
        auto const* bad = std::get_if<BadCall>(&parsed);
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->id, row.id);
        // With no id there is nobody to send the error to, so its text is left unchecked.
        if (!row.id.is_null()) {
            EXPECT_EQ(bad->error, row.error);
        }
    }
}

TEST(BridgeMessage, ACallAtTheDepthLimitIsRead)
{
    // The outer object and `args` are two levels and the arrays add 128, which makes exactly 130,
    // the deepest nesting still read.
    auto text = R"({"id":1,"cmd":"prefs_set","args":{"value":)" + std::string(128, '[') + std::string(128, ']') + "}}";
    auto parsed = parse_bridge_call(text);
    auto const* call = std::get_if<BridgeCall>(&parsed);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->name, "prefs_set");
}
