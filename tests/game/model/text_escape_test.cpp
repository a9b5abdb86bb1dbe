#include "game/model/text_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEscape, BackslashTableBothWays) {
    const struct {
        const char* plain;
        const char* escaped;
    } cases[] = {
        {"a\\b", "a\\\\b"},
        {"\r\n\t", "\\r\\n\\t"},
        {"say \"hi\" 'x'", "say \\\"hi\\\" \\'x\\'"},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_escape_backslash(c.plain), c.escaped) << c.plain;
        EXPECT_EQ(text_unescape_backslash(c.escaped), c.plain) << c.escaped;
    }
    // Rows apply in table order: the backslash pair first, then the n of what it left.
    EXPECT_EQ(text_unescape_backslash("\\\\nx"), "\nx");
    EXPECT_EQ(text_escape_html("a\r\nb"), "a<br>b");
}

// Only the tag opener and the escape character itself gain a backslash.
TEST(TextEscape, MarkupTableShowsTagsAsText) {
    EXPECT_EQ(text_escape_markup("<font size=500>Ann</font>"), "\\<font size=500>Ann\\</font>");
    EXPECT_EQ(text_escape_markup("a\\b > c"), "a\\\\b > c");
    EXPECT_EQ(text_escape_markup("plain"), "plain");
}

}  // namespace
