#include "core/files/wide_string.h"

#include <gtest/gtest.h>

#include <string>

using namespace KS50;

namespace {

std::u16string Units(const TWideString& wide) {
    return std::u16string(wide.Get(), static_cast<std::size_t>(wide.Length()));
}

std::string Str(const TString& text) {
    return std::string(text.CStr(), text.ByteLength());
}

}  // namespace

TEST(WideString, WellFormedTextsGoThereAndBack) {
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"\xF4\x8F\xBF\xBF", std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
        {"a\xF0\x90\x80\x80z", std::u16string{u'a', char16_t(0xD800), char16_t(0xDC00), u'z'}},
    };
    for (const auto& c : cases) {
        TWideString wide{TString(c.utf8)};
        EXPECT_EQ(Units(wide), c.utf16) << c.utf8;
        EXPECT_EQ(wide.Get()[wide.Length()], 0);
        EXPECT_EQ(Str(WideToString(wide)), c.utf8);
    }
}

// Each maximal ill-formed piece gives one replacement character and the byte that broke it
// off is read again; nothing is dropped silently and nothing is written past the buffer, even
// where replacements outnumber the characters the text counts.
TEST(WideString, IllFormedUtf8BecomesReplacementCharacters) {
    const char16_t R = 0xFFFD;
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", {R}},
        {"a\xFFz", {u'a', R, u'z'}},
        {"\xC3", {R}},                             // cut at the end
        {"\xE2\x82", {R}},                         // one maximal piece
        {"\xE2\x82z", {R, u'z'}},                  // broken off by an ASCII byte
        {"\xC0\xAF", {R, R}},                      // overlong: C0 never starts a sequence
        {"\xE0\x80\xAF", {R, R, R}},               // overlong three-byte form
        {"\xED\xA0\x80", {R, R, R}},               // an encoded surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},        // beyond U+10FFFF
        {"\xF0\x9F\x98", {R}},                     // cut four-byte sequence
        {"\xF0\x9F\x98\xC3\xA9", {R, u'\u00E9'}},  // broken off by another sequence
        {"\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
    };
    for (const auto& c : cases) {
        TWideString wide(c.utf8);
        EXPECT_EQ(Units(wide), c.utf16) << testing::PrintToString(std::string(c.utf8));
    }
}

TEST(WideString, LoneSurrogatesBecomeReplacementCharacters) {
    const struct {
        std::u16string utf16;
        const char* utf8;
    } cases[] = {
        {{char16_t(0xD83D)}, "\xEF\xBF\xBD"},
        {{char16_t(0xDE00), u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {{char16_t(0xD83D), u'a'},
         "\xEF\xBF\xBD"
         "a"},
        {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(WideToString(c.utf16.c_str())), c.utf8);
        EXPECT_EQ(Str(WideToString(c.utf16.data(), static_cast<int>(c.utf16.size()))), c.utf8);
    }
    // A pair cut by the count is two halves, not one character.
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(Str(WideToString(pair, 1)), "\xEF\xBF\xBD");
    EXPECT_EQ(Str(WideToString(nullptr)), "");
    EXPECT_EQ(TWideString(static_cast<const char*>(nullptr)).Length(), 0);
}
