/*
 * Checks UTF-8 decoding and validation against one table, so that both judge the same bytes alike:
 * malformed input is still decoded, with replacement characters, but is reported as invalid.
 */
#include "port/input/utf8.h"

#include <gtest/gtest.h>

namespace port {
namespace {

TEST(Utf8, DecodesTypedTextIntoCodePoints) {
    struct Case {
        std::string text;
        std::u32string points;
        bool valid;
    };
    // Each rejected byte yields its own U+FFFD, so a three-byte surrogate gives three. The last
    // text is split because "\xFFb" would read b as another hex digit.
    const Case cases[] = {
        {"A", U"A", true},
        {"\xC3\xA9", U"\u00E9", true},
        {"\xE2\x82\xAC", U"\u20AC", true},
        {"\xF0\x9F\x8E\xB2", U"\U0001F3B2", true},
        {"\r\b", U"\r\b", true},
        {"", U"", true},
        {"\xC3", U"\uFFFD", false},                                // cut short
        {"\xC0\x80", U"\uFFFD\uFFFD", false},                      // overlong zero
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},            // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // past U+10FFFF
        {"a\xFF"
         "b",
         U"a\uFFFDb", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.text), c.points) << c.text;
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace port
