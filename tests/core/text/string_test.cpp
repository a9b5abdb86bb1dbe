/*
 * Pins down the string class, whose copies share one block until written to, and the UTF-8 helpers
 * beneath it. Most tests run a table of inputs through one loop; positions and counts are in
 * characters, not bytes, unless a name says otherwise. Tests of sharing and threads also watch the
 * block pointer from Data(), since a missing or needless copy would not show in the text. Walks by
 * index are checked against a plain forward decode. The last group loads collation libraries from
 * a scratch folder.
 */
#include "core/text/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/text/collate.h"
#include "core/thread/thread_number.h"

using namespace KS50;

namespace {

// Code points of a text decoded the slow way, one forward walk from the start, as a reference
// for what the cached walks must agree with.
std::vector<TCodePoint> ReferenceChars(const TString& text) {
    std::vector<TCodePoint> chars;
    const char* p = text.CStr();
    const char* end = p + text.ByteLength();
    // The byte length bounds the walk, not the terminator, so characters after an inner zero byte
    // are decoded too.
    while (p < end) {
        chars.push_back(DecodeUtf8Char(p));
        // Utf8ByteOffset stops at a zero byte and gives 0 there; without the step of 1 the loop
        // would not end.
        const int step = Utf8ByteOffset(p, 1);
        p += step > 0 ? step : 1;  // a zero byte is one character
    }
    return chars;
}

const char* kEAcute = "\xC3\xA9";         // U+00E9
const char* kEuro = "\xE2\x82\xAC";       // U+20AC
const char* kGClef = "\xF0\x9D\x84\x9E";  // U+1D11E

}  // namespace

TEST(Utf8, EncodesAndRefusesNonCharacters) {
    // An empty expected text means refusal, with length 0. U+20AC shows the three-byte form: its
    // bits split into 0010, 000010 and 101100, which give E2, 82 and AC. The surrogate 0xD800 is
    // encoded like other values of its size.
    struct Case {
        TCodePoint codepoint;
        const char* bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0xE9, kEAcute},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, kEuro},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0x1D11E, kGClef},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xFEFF, ""},
        {0xFFFE, ""},
        {0xFFFF, ""},
        {0x110000, ""},
    };
    for (const Case& c : cases) {
        // Four bytes hold the longest sequence. No terminator is expected in the buffer, so the
        // returned length decides how much is compared.
        char out[4];
        const int length = EncodeUtf8Char(c.codepoint, out);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), c.bytes)
            << std::hex << static_cast<unsigned>(c.codepoint);
        // Refused values have no bytes to decode back; the empty text would give 0.
        if (length > 0) {
            EXPECT_EQ(DecodeUtf8Char(c.bytes), c.codepoint);
        }
    }
}

TEST(Utf8, DecodeGivesZeroForMalformedSequences) {
    // The literal is split before "A" because a hex escape takes in all hex digits after it, and A
    // is one. In the cut sequences the terminator stands where a continuation byte is due, so
    // decoding fails there.
    for (const char* bad : {"\x80", "\xBF", "\xC3",
                            "\xC3"
                            "A",
                            "\xE2\x82", "\xF0\x9D\x84"}) {
        EXPECT_EQ(DecodeUtf8Char(bad), 0u) << bad;
    }
    EXPECT_EQ(DecodeUtf8Char(""), 0u);
}

TEST(Utf8, CountAndOffsetStopAtTheTerminator) {
    // A cut sequence at the end must not make the walk step over the terminator.
    EXPECT_EQ(Utf8CharCount("ab\xE2"), 3);
    // Asking for ten characters stops at the end, byte 3.
    EXPECT_EQ(Utf8ByteOffset("ab\xE2", 10), 3);
    EXPECT_EQ(Utf8CharCount("a\xC3\xA9\xE2\x82\xAC"), 3);
    // Two characters take 1 + 2 bytes.
    EXPECT_EQ(Utf8ByteOffset("a\xC3\xA9\xE2\x82\xAC", 2), 3);
    EXPECT_EQ(Utf8CharCount("\x80\x80"), 2);  // stray continuation bytes count one each
    EXPECT_EQ(Utf8CharCount(nullptr), 0);
}

TEST(Utf8, CharacterClasses) {
    EXPECT_TRUE(IsSpaceChar(' '));
    EXPECT_TRUE(IsSpaceChar('\t'));
    EXPECT_TRUE(IsSpaceChar(0xFEFF));
    EXPECT_FALSE(IsSpaceChar(0xA0));
    EXPECT_FALSE(IsSpaceChar('x'));
    EXPECT_EQ(ToLowerChar('Q'), static_cast<TCodePoint>('q'));
    EXPECT_EQ(ToLowerChar('1'), static_cast<TCodePoint>('1'));
    // A character outside ASCII gives 0, not itself, so callers must keep the original when they
    // get 0.
    EXPECT_EQ(ToLowerChar(0xC9), 0u);
    EXPECT_TRUE(IsDigitChar('7'));
    EXPECT_FALSE(IsDigitChar(0x0663));  // Arabic-Indic three
}

TEST(String, NullAndEmptyAreTheSameValue) {
    const TString null;
    const TString empty("");
    // The cast selects the C string constructor; a bare nullptr does not say which pointer type is
    // meant.
    const TString fromNullPointer(static_cast<const char*>(nullptr));
    EXPECT_STREQ(null.CStr(), "");
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_TRUE(fromNullPointer.IsEmpty());
    EXPECT_EQ(null.Length(), 0);
    EXPECT_EQ(null.ByteLength(), 0);
    EXPECT_TRUE(null == empty);
    EXPECT_EQ(null.Compare(empty), 0);
    EXPECT_EQ(empty.Compare(null), 0);
    EXPECT_LT(null.Compare("a"), 0);
    EXPECT_TRUE(null < TString("a"));
    EXPECT_TRUE(null.IsAscii());
}

TEST(String, TwoByteCharacterCountsAsOne) {
    const TString text(kEAcute);
    EXPECT_EQ(text.Length(), 1);
    EXPECT_EQ(text.ByteLength(), 2);
    EXPECT_EQ(text.CharAt(0), 0xE9u);
    EXPECT_EQ(text.CharAt(1), 0u);
    EXPECT_EQ(text.CharAt(5), 0u);
    // A negative index counts from the end: -1 + 1 is character 0. An index at or past the end
    // gives 0.
    EXPECT_EQ(text.CharAt(-1), 0xE9u);
    EXPECT_FALSE(text.IsAscii());
    EXPECT_EQ(TString().CharAt(0), 0u);
}

TEST(String, CodepointConstructionAndAppendRefuseNonCharacters) {
    EXPECT_TRUE(TString(TCodePoint(0)).IsEmpty());
    EXPECT_TRUE(TString(TCodePoint(0xFFFE)).IsEmpty());
    EXPECT_EQ(TString(TCodePoint(0x20AC)), TString(kEuro));
    // Code point 0 is refused here too, although the constructor from bytes and a length keeps
    // zero bytes.
    for (TCodePoint refused :
         {TCodePoint(0xFEFF), TCodePoint(0xFFFE), TCodePoint(0x110000), TCodePoint(0)}) {
        TString text("ab");
        text.AppendChar(refused);
        EXPECT_EQ(text, TString("ab"));
        EXPECT_EQ(text.Length(), 2);
        EXPECT_EQ(text + refused, TString("ab"));
    }
    TString text("a");
    text.AppendChar(0x1D11E).AppendChar('z');
    EXPECT_EQ(text, TString(std::string("a").append(kGClef).append("z").c_str()));
    EXPECT_EQ(text.Length(), 3);
}

TEST(String, BytesConstructorKeepsZeroBytes) {
    // The explicit length brings the zero byte in. Equality and ordering must look past it:
    // stopping there would make "a\0b", "a\0c" and "a" all the same.
    const TString text("a\0b", 3);
    EXPECT_EQ(text.ByteLength(), 3);
    EXPECT_EQ(text.Length(), 3);
    EXPECT_FALSE(text == TString("a\0c", 3));
    EXPECT_TRUE(text == TString("a\0b", 3));
    EXPECT_FALSE(text == TString("a"));
    // Ordering agrees with equality, so such texts stay apart as map keys.
    EXPECT_TRUE(text < TString("a\0c", 3));
    EXPECT_TRUE(TString("a") < text);
    EXPECT_EQ(text.Compare(TString("a\0b", 3)), 0);
}

TEST(String, AssignmentForms) {
    TString text;
    text = "first";
    EXPECT_EQ(text, TString("first"));
    text.Assign("second-part", 6);
    EXPECT_EQ(text, TString("second"));
    // A null pointer or a count of 0 adds nothing, whatever the other argument is; only "-x"
    // arrives.
    text.AppendBytes("-xyz", 2).AppendBytes(nullptr, 3).AppendBytes("q", 0);
    EXPECT_EQ(text, TString("second-x"));
    text += "!";
    EXPECT_EQ(text, TString("second-x!"));
    // Self-assignment must not let go of the block before taking it again.
    text = text;
    EXPECT_EQ(text, TString("second-x!"));
    TString moved(std::move(text));
    EXPECT_EQ(moved, TString("second-x!"));
    // A negative length or a null pointer gives an empty string instead of a read.
    EXPECT_TRUE(TString("abc", -4).IsEmpty());
    EXPECT_TRUE(TString(nullptr, 4).IsEmpty());
}

TEST(String, CopiesShareUntilOneIsWritten) {
    TString original("shared text");
    TString copy(original);
    // Equal Data() pointers mean that both strings hold the same block.
    EXPECT_EQ(copy.Data(), original.Data());
    copy.Append("!");
    EXPECT_NE(copy.Data(), original.Data());
    EXPECT_EQ(original, TString("shared text"));
    EXPECT_EQ(copy, TString("shared text!"));

    // Every writing operation un-shares first.
    using Edit = void (*)(TString&);
    const Edit edits[] = {
        [](TString& s) { s.AppendChar('x'); },   [](TString& s) { s.AppendBytes("x", 1); },
        [](TString& s) { s.Insert(1, "x"); },    [](TString& s) { s.Erase(0, 1); },
        [](TString& s) { s.Replace("e", "E"); }, [](TString& s) { s.MakeLower(); },
    };
    for (Edit edit : edits) {
        const TString source("sEe text");
        // The text has a small and a capital e, so that Replace and MakeLower really change
        // something; an edit made in the shared block would then show in source.
        TString target(source);
        edit(target);
        EXPECT_EQ(source, TString("sEe text"));
    }
}

TEST(String, AppendToItself) {
    TString text("ab");
    // Source and target are the same block, so growing it must not lose the bytes still to be
    // copied, and the source length must be the one from before the append.
    text.Append(text);
    EXPECT_EQ(text, TString("abab"));
    TString shared("xy");
    TString copy(shared);
    // Here the block is also shared, so the operand changes its block while it is being read.
    copy += copy;
    EXPECT_EQ(copy, TString("xyxy"));
    EXPECT_EQ(shared, TString("xy"));
}

TEST(String, ConcatenationKeepsCharacterCounts) {
    const TString left(kEAcute);
    const TString right(kEuro);
    // The four characters take 2 + 3 + 1 + 1 bytes, so a count taken from bytes would give 7.
    const TString joined = left + right + "x" + TCodePoint('y');
    EXPECT_EQ(joined.Length(), 4);
    EXPECT_EQ(joined.CharAt(1), 0x20ACu);
    EXPECT_EQ(joined.CharAt(3), static_cast<TCodePoint>('y'));
    EXPECT_EQ("pre" + TString("fix"), TString("prefix"));
}

TEST(String, JoiningMalformedPiecesRecountsCharacters) {
    // A cut lead byte followed by its continuation byte is one character, not two.
    TString text("\xC3", 1);
    EXPECT_EQ(text.Length(), 1);
    // Each piece counts as 1 alone. Adding the counts would give 2, so the join must be looked at
    // again.
    text.Append(TString("\xA9", 1));
    EXPECT_EQ(text.Length(), 1);
    EXPECT_EQ(text.CharAt(0), 0xE9u);
    EXPECT_EQ((TString("\xC3", 1) + TString("\xA9", 1)).Length(), 1);
}

TEST(String, Substring) {
    const TString text("abcdef");
    // A negative start counts from the end and stops at 0: -2 + 6 starts at 4, while -10 starts at
    // 0. A count of -1 means up to the end; other negative counts give nothing.
    struct Case {
        int start;
        int count;
        const char* expected;
    } cases[] = {
        {2, -1, "cdef"}, {4, 10, "ef"},  {6, 1, ""},  {1, 0, ""},
        {-2, -1, "ef"},  {-10, 2, "ab"}, {0, -5, ""}, {0, 6, "abcdef"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text.Substring(c.start, c.count), TString(c.expected))
            << c.start << "," << c.count;
    }
    // An empty result holds no block at all.
    EXPECT_EQ(text.Substring(6, 1).Data(), nullptr);
    const TString wide(std::string(kEAcute).append("x").append(kEuro).append("y").c_str());
    EXPECT_EQ(wide.Substring(1, 2), TString(std::string("x").append(kEuro).c_str()));
    EXPECT_EQ(wide.Substring(1, 2).Length(), 2);
}

// A forward search begins at start; a reverse one begins there and goes back, so "bc" in "abcabc"
// from 3 is found at 1 and not at 4. Anchored tries the start position alone. ReturnEnd gives the
// index after the match: 1 + 2 = 3 for "bc" in "abc".
TEST(String, Find) {
    // Results count characters: the last match in "x\xC3\xA9y\xC3\xA9z" is at 3, though at byte 4.
    // An empty needle matches where the search starts, and a start of -1 means the last character.
    struct Case {
        const char* text;
        const char* needle;
        int options;
        int start;
        int expected;
    } cases[] = {
        {"abc", "B", kStringIgnoreCase, kStringDefaultStart, 1},
        {"abc", "B", 0, kStringDefaultStart, -1},
        {"abc", "bc", kStringReturnEnd, kStringDefaultStart, 3},
        {"aXa", "a", kStringReverse, kStringDefaultStart, 2},
        {"aXa", "X", kStringAnchored, 0, -1},
        {"aXa", "X", kStringAnchored, 1, 1},
        {"abcabc", "bc", 0, 2, 4},
        {"abcabc", "bc", kStringReverse, 3, 1},
        {"abcabc", "bc", kStringReverse | kStringReturnEnd, kStringDefaultStart, 6},
        {"abcabc", "", 0, 2, 2},
        {"abc", "abcd", 0, kStringDefaultStart, -1},
        {"abc", "c", 0, 3, -1},
        {"abc", "c", 0, -1, 2},
        {"", "a", 0, kStringDefaultStart, -1},
        {"x\xC3\xA9y\xC3\xA9z", "\xC3\xA9z", 0, kStringDefaultStart, 3},
        {"x\xC3\xA9y\xC3\xA9z", "\xC3\xA9", kStringReverse, kStringDefaultStart, 3},
        {"x\xC3\xA9Y", "\xC3\xA9y", kStringIgnoreCase, kStringDefaultStart, 1},
        {"abcABC", "abc", kStringIgnoreCase | kStringReverse, kStringDefaultStart, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TString(c.text).Find(c.needle, c.options, c.start), c.expected)
            << c.text << " / " << c.needle << " options " << c.options << " from " << c.start;
    }
}

TEST(String, FindStopsAtAZeroCharacter) {
    // Both directions stop at the zero character, index 2. Going back from the end, 'd' is met at
    // 4 before it, while 'a' lies beyond it.
    const TString text("ab\0cd", 5);
    EXPECT_EQ(text.Find("cd"), -1);
    EXPECT_EQ(text.FindChar('c'), -1);
    EXPECT_EQ(text.FindChar('a', kStringReverse), -1);
    EXPECT_EQ(text.FindChar('d', kStringReverse), 4);
}

TEST(String, FindChar) {
    // A start of 5 lies past the end of "100%": forward there is nothing left, but a reverse
    // search is moved back to the last character and finds 3. Ignoring case folds both the text
    // and the character searched for.
    struct Case {
        const char* text;
        TCodePoint codepoint;
        int options;
        int start;
        int expected;
    } cases[] = {
        {"100%", '%', 0, 5, -1},
        {"100%", '%', kStringReverse, 5, 3},
        {"a/b/c", '/', kStringReverse, kStringDefaultStart, 3},
        {"a/b/c", '/', kStringReverse | kStringReturnEnd, kStringDefaultStart, 4},
        {"a/b/c", '/', 0, 2, 3},
        {"a/b/c", '/', kStringAnchored, 0, -1},
        {"ABC", 'b', kStringIgnoreCase, kStringDefaultStart, 1},
        {"abc", 'B', kStringIgnoreCase, kStringDefaultStart, 1},
        {"x\xE2\x82\xACy\xE2\x82\xAC", 0x20AC, kStringReverse, kStringDefaultStart, 3},
        {"x\xE2\x82\xACy\xE2\x82\xAC", 'y', 0, kStringDefaultStart, 2},
        {"\x80\x80xy", 'y', 0, kStringDefaultStart, 3},  // malformed bytes do not stop a search
        {"\x80x\xC3", 'x', kStringReverse, kStringDefaultStart, 1},
        {"", 'a', 0, kStringDefaultStart, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TString(c.text).FindChar(c.codepoint, c.options, c.start), c.expected)
            << c.text << " options " << c.options << " from " << c.start;
    }
}

TEST(String, FindFirstOfAndNotOf) {
    // The characters stand at a 0, b 1, comma 2, space 3, euro 4 and c 5.
    const TString text(std::string("ab, ").append(kEuro).append("c").c_str());
    EXPECT_EQ(text.FindFirstOf(", "), 2);
    // The set is made of characters, so the three euro bytes count as one member.
    EXPECT_EQ(text.FindFirstOf(kEuro), 4);
    EXPECT_EQ(text.FindFirstOf(", ", 4), -1);
    EXPECT_EQ(text.FindFirstOf(""), -1);
    EXPECT_EQ(text.FindFirstNotOf("ab"), 2);
    // An empty set excludes nothing, so the character at the start is the answer.
    EXPECT_EQ(text.FindFirstNotOf("", 3), 3);
    EXPECT_EQ(text.FindFirstNotOf(std::string("ab, ").append(kEuro).c_str()), 5);
    EXPECT_EQ(text.FindFirstOf("c", 10), -1);
    EXPECT_EQ(TString().FindFirstNotOf("a"), -1);
}

TEST(String, Replace) {
    // Inserted text is not searched again, or "%" to "%%" would not end. Matches do not overlap:
    // "aaa" with "aa" to "x" leaves "xa". A start of 2 spares the first "b" of "abcabc". An empty
    // search text changes nothing.
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        int options;
        int start;
        const char* expected;
    } cases[] = {
        {"a%%b%%", "%%", "%", kStringReplaceAll, kStringDefaultStart, "a%b%"},
        {"a%b%", "%", "%%", kStringReplaceAll, kStringDefaultStart, "a%%b%%"},
        {"aaa", "a", "b", 0, kStringDefaultStart, "baa"},
        {"aaa", "a", "b", kStringReverse, kStringDefaultStart, "aab"},
        {"aaa", "a", "bb", kStringReverse | kStringReplaceAll, kStringDefaultStart, "bbbbbb"},
        {"aaa", "aa", "x", kStringReplaceAll, kStringDefaultStart, "xa"},
        {"abcabc", "B", "-", kStringReplaceAll | kStringIgnoreCase, kStringDefaultStart, "a-ca-c"},
        {"abcabc", "b", "", kStringReplaceAll, 2, "abcac"},
        {"abc", "", "x", kStringReplaceAll, kStringDefaultStart, "abc"},
        {"", "a", "x", kStringReplaceAll, kStringDefaultStart, ""},
        {"\xC3\xA9-\xC3\xA9", "\xC3\xA9", "e", kStringReplaceAll, kStringDefaultStart, "e-e"},
    };
    for (const Case& c : cases) {
        TString text(c.text);
        text.Replace(c.what, c.with, c.options, c.start);
        EXPECT_EQ(text, TString(c.expected)) << c.text << " " << c.what << " -> " << c.with;
        // The count the string reports must still fit its new bytes.
        EXPECT_EQ(text.Length(), Utf8CharCount(c.expected));
    }
    TString self("abab");
    // The replacement is the string being rewritten, so its old text must last until the end. Each
    // "b" of "abab" becomes "abab", giving "aabab" twice; without options all matches are
    // replaced.
    self.Replace(TString("b"), self);
    EXPECT_EQ(self, TString("aababaabab"));
}

TEST(String, InsertAndErase) {
    TString text("ab");
    text.Insert(1, "xy");
    EXPECT_EQ(text, TString("axyb"));
    EXPECT_EQ(text.Length(), 4);

    // A negative index counts from the end, so -1 inserts before the last character of "ab".
    // Indices out of range move to the nearest end.
    struct InsertCase {
        const char* text;
        int index;
        const char* insert;
        const char* expected;
    } inserts[] = {
        {"ab", -1, "x", "axb"}, {"ab", 0, "x", "xab"},
        {"ab", 2, "x", "abx"},  {"ab", 9, "x", "abx"},
        {"ab", -9, "x", "xab"}, {"ab", 1, "", "ab"},
        {"", 0, "x", "x"},      {"\xC3\xA9\xC3\xA9", 1, "-", "\xC3\xA9-\xC3\xA9"},
    };
    for (const InsertCase& c : inserts) {
        TString s(c.text);
        s.Insert(c.index, c.insert);
        EXPECT_EQ(s, TString(c.expected)) << c.text << " at " << c.index;
        EXPECT_EQ(s.Length(), Utf8CharCount(c.expected));
    }

    // A start of -2 in "abcd" is 2, and a count of -1 erases the rest. A start at the end or a
    // count of 0 erases nothing, and -9 is moved to 0.
    struct EraseCase {
        const char* text;
        int start;
        int count;
        const char* expected;
    } erases[] = {
        {"abcd", -2, -1, "ab"},
        {"abcd", 1, 2, "ad"},
        {"abcd", 4, 1, "abcd"},
        {"abcd", 2, 10, "ab"},
        {"abcd", 0, 0, "abcd"},
        {"abcd", -9, 1, "bcd"},
        {"\xC3\xA9x\xE2\x82\xAC", 1, 1, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const EraseCase& c : erases) {
        TString s(c.text);
        s.Erase(c.start, c.count);
        EXPECT_EQ(s, TString(c.expected)) << c.text << " " << c.start << "," << c.count;
        EXPECT_EQ(s.Length(), Utf8CharCount(c.expected));
    }
}

TEST(String, MakeLowerTouchesOnlyAsciiLetters) {
    // The capital E acute, C3 89, must stay as it is. It is one of seven characters in eight
    // bytes.
    TString text("AbC \xC3\x89 Z");
    text.MakeLower();
    EXPECT_EQ(text, TString("abc \xC3\x89 z"));
    EXPECT_EQ(text.Length(), 7);
}

TEST(String, ReserveKeepsTheTextAndNeverShrinksBelowIt) {
    TString text("a long enough text to matter");
    TString copy(text);
    // A request below the text's own size still gives the shared string a block of its own.
    // Capacity includes the terminator, so these 28 bytes need at least 29.
    copy.Reserve(4);
    EXPECT_EQ(copy, text);
    EXPECT_NE(copy.Data(), text.Data());
    EXPECT_GE(copy.Data()->capacity, static_cast<std::uint32_t>(text.ByteLength() + 1));
    copy.Reserve(1000);
    EXPECT_GE(copy.Data()->capacity, 1000u);
    EXPECT_EQ(copy, text);
    TString null;
    null.Reserve(50);
    EXPECT_TRUE(null.IsEmpty());
}

TEST(String, Conversions) {
    // The index counts characters, so the 7 after the two-byte letter is at 1. Parsing stops at
    // the first unfit character, an index at or past the end gives 0, and integers too large are
    // held at the limits of int.
    struct Case {
        const char* text;
        int index;
        int asInt;
        float asFloat;
    } cases[] = {
        {"42", 0, 42, 42.0f},
        {"  -17xyz", 0, -17, -17.0f},
        {"abc", 0, 0, 0.0f},
        {"x=12", 2, 12, 12.0f},
        {"x=12", 4, 0, 0.0f},
        {"x=12", 9, 0, 0.0f},
        {"2.5", 0, 2, 2.5f},
        {"99999999999", 0, INT_MAX, 99999999999.0f},
        {"-99999999999", 0, INT_MIN, -99999999999.0f},
        {"", 0, 0, 0.0f},
        {"\xC3\xA9"
         "7",
         1, 7, 7.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TString(c.text).ToInt(c.index), c.asInt) << c.text;
        EXPECT_FLOAT_EQ(TString(c.text).ToFloat(c.index), c.asFloat) << c.text;
    }
    EXPECT_EQ(TString("ff").ToULong(0, 16), 255ul);
    EXPECT_EQ(TString("0x1F").ToULong(0, 16), 31ul);
    EXPECT_EQ(TString("777").ToULong(0, 8), 511ul);
    EXPECT_EQ(TString().ToInt(0), 0);
    // Float overflow gives infinity, where ToInt would stop at INT_MAX.
    EXPECT_TRUE(std::isinf(TString("1e300").ToFloat(0)));
    EXPECT_FLOAT_EQ(StringToFloat("0.25"), 0.25f);
    EXPECT_FLOAT_EQ(StringToFloat(nullptr), 0.0f);
}

TEST(String, SaturatingConversionsToInt) {
    // Fractions are cut towards zero and NaN gives 0. The range must be checked before the cast,
    // since converting a double that does not fit is undefined in C++. 3e9 fits in 64 bits but not
    // in int, so the two limits apply separately.
    struct Case {
        double value;
        long long asInt64;
        int asInt;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {NAN, 0, 0},
        {1e300, LLONG_MAX, INT_MAX},
        {-1e300, LLONG_MIN, INT_MIN},
        {INFINITY, LLONG_MAX, INT_MAX},
        {3e9, 3000000000LL, INT_MAX},
        {-3e9, -3000000000LL, INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturateToInt64(c.value), c.asInt64) << c.value;
        EXPECT_EQ(SaturateToInt(c.value), c.asInt) << c.value;
    }
}

TEST(String, OrderingWithoutCollationLibrary) {
    // With a collation handler in place the order could differ, so the byte order below holds only
    // without one.
    ASSERT_EQ(GetCollateHandler(), nullptr);
    EXPECT_TRUE(TString("B") < TString("a"));
    EXPECT_GT(TString("B").Compare("a", kStringIgnoreCase), 0);
    EXPECT_EQ(TString("ABC").Compare("abc", kStringIgnoreCase), 0);
    // The direction of folding matters: "_" is 0x5F, below "b" at 0x62 but above "B" at 0x42.
    EXPECT_LT(TString("_").Compare("B", kStringIgnoreCase), 0);  // folded to lower case
    // As a signed char 0xC3 would be negative and sort before "a".
    EXPECT_TRUE(TString("abc") < TString(kEAcute));              // unsigned bytes
    EXPECT_TRUE(TString("ab") < TString("abc"));
    EXPECT_TRUE(TString("abc") >= TString("abc"));
    EXPECT_TRUE(TString("abc") <= TString("abd"));
    EXPECT_TRUE(TString("abc") != TString("abd"));
    EXPECT_TRUE(TString("abc") == "abc");
    EXPECT_TRUE("abc" != TString("ab"));
    EXPECT_EQ(CompareStrings("b", "a", false), 1);
    EXPECT_EQ(CompareStrings("a", "b", false), -1);
    EXPECT_EQ(CompareStrings(nullptr, "", false), 0);

    // The map orders by bytes, so "B" and "b" are separate keys, and the empty key comes first.
    std::map<TString, int> keys{{"b", 1}, {"B", 2}, {"a", 3}, {"", 4}};
    std::vector<TString> order;
    for (const auto& entry : keys) {
        order.push_back(entry.first);
    }
    EXPECT_EQ(order, (std::vector<TString>{"", "B", "a", "b"}));
}

TEST(String, WalkingByIndexMatchesAForwardDecode) {
    // Ascending, descending and jumping walks over texts with one-, two-, three- and four-byte
    // characters, stray bytes and cut sequences must all agree with a plain forward decode.
    std::mt19937 random(12345);
    // The first five entries are the well-formed ones, and even rounds pick from these alone, so a
    // new malformed piece must go after them.
    const std::vector<std::string> pieces = {"a",    "Z",    kEAcute,    kEuro, kGClef,
                                             "\x80", "\xC3", "\xE2\x82", " "};
    for (int round = 0; round < 40; ++round) {
        const bool wellFormed = round % 2 == 0;
        std::string bytes;
        for (int i = 0; i < 200; ++i) {
            const std::size_t pick = random() % (wellFormed ? 5 : pieces.size());
            bytes += pieces[pick];
        }
        const TString text(bytes.c_str(), static_cast<int>(bytes.size()));
        // Neighbouring pieces can join up: "\xC3" before "\x80" decodes as one character. The
        // expected count therefore comes from the decode, not from the number of pieces.
        const std::vector<TCodePoint> expected = ReferenceChars(text);
        ASSERT_EQ(text.Length(), static_cast<int>(expected.size()));
        for (int i = 0; i < text.Length(); ++i) {
            ASSERT_EQ(text.CharAt(i), expected[static_cast<std::size_t>(i)]) << "up " << i;
        }
        for (int i = text.Length() - 1; i >= 0; --i) {
            ASSERT_EQ(text.CharAt(i), expected[static_cast<std::size_t>(i)]) << "down " << i;
        }
        for (int k = 0; k < 300; ++k) {
            const int i = static_cast<int>(random() % expected.size());
            ASSERT_EQ(text.CharAt(i), expected[static_cast<std::size_t>(i)]) << "jump " << i;
            // i minus the length is the negative index of the same character.
            ASSERT_EQ(text.CharAt(i - text.Length()), expected[static_cast<std::size_t>(i)]);
        }
    }
}

TEST(String, ForeignThreadReadsFromAPrivateCopy) {
    const TString original(std::string("x").append(kEuro).append("yz").c_str());
    TString copy(original);
    ASSERT_EQ(copy.Data(), original.Data());
    TCodePoint seen = 0;
    // Kept for comparing addresses; the block is not read through it.
    const TStringData* blockSeen = nullptr;
    const int mainNumber = GetThreadNumber();
    std::thread worker([&] {
        // Thread numbers can coincide, and a worker with the main thread's number would not count
        // as foreign. The loop draws numbers until they differ.
        do {
            AssignThreadNumber();
        } while (GetThreadNumber() == mainNumber);
        // The read comes before Data(), so the pointer shows the block that is held after it.
        seen = copy.CharAt(2);
        blockSeen = copy.Data();
    });
    // Joining first makes the worker's writes to seen and blockSeen visible here.
    worker.join();
    EXPECT_EQ(seen, static_cast<TCodePoint>('y'));
    EXPECT_NE(blockSeen, original.Data());
    EXPECT_EQ(copy, original);
    // A block nobody else holds is used in place, whichever thread made it.
    TString alone(std::string("x").append(kEuro).append("yz").c_str());
    const TStringData* block = alone.Data();
    std::thread other([&] {
        AssignThreadNumber();
        EXPECT_EQ(alone.CharAt(3), static_cast<TCodePoint>('z'));
    });
    other.join();
    // The same pointer shows that the foreign read made no copy.
    EXPECT_EQ(alone.Data(), block);
}

TEST(String, CopiesReadConcurrentlyFromManyThreads) {
    // The returned std::string lives until the end of this declaration, long enough for its bytes
    // to be copied. With 167 euro signs among 500 characters, indices and byte offsets drift
    // apart, so a wrong cached position shows up as a mismatch.
    const TString shared([] {
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text += (i % 3 == 0) ? kEuro : "a";
        }
        return text;
    }()
                             .c_str());
    const std::vector<TCodePoint> expected = ReferenceChars(shared);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the counts are read after the
    // joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            // The copy is made inside the thread, so the threads also take and release the shared
            // block at the same time.
            TString mine(shared);
            for (int i = 0; i < mine.Length(); ++i) {
                if (mine.CharAt(i) != expected[static_cast<std::size_t>(i)]) {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(String, PrintsQuotedInTestMessages) {
    EXPECT_EQ(::testing::PrintToString(TString("a b")), "\"a b\"");
}

TEST(String, HashFollowsEquality) {
    const std::hash<TString> hash;
    // One text is made whole and one by joining, so the hash must depend on the bytes and not on
    // the block.
    EXPECT_EQ(hash(TString("abc")), hash(TString("ab") + "c"));
    // The two compare equal, so unequal hashes would break unordered containers.
    EXPECT_EQ(hash(TString()), hash(TString("")));
}

// --- The optional collation library --------------------------------------------------------

namespace {

// A scratch folder below the program's folder (the only place libraries load from), removed
// with everything in it when the test ends.
class ProgramSubfolder {
public:
    ProgramSubfolder() {
        std::string pattern = std::string(KS50_TEST_BINARY_DIR) + "/collate_test_XXXXXX";
        // On failure path_ stays empty, and the destructor then has nothing to remove.
        char* made = mkdtemp(pattern.data());
        if (made != nullptr) {
            path_ = made;
        }
    }
    ~ProgramSubfolder() {
        if (!path_.empty()) {
            // The overload with an error code reports failure without throwing, which a destructor
            // must not do.
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& Path() const { return path_; }
    // Load takes a folder name relative to the program's folder, so the leading path is cut off.
    // For an empty path, npos + 1 wraps to 0 and the name is empty too.
    std::string Name() const { return path_.substr(path_.rfind('/') + 1); }

    // The target's parent folders are made first, as "assets/lhlocale.so" needs one. copy_file
    // sets the error code anew, and its result is what counts: it is false if the copy fails or
    // the target already exists.
    bool CopyFixture(const char* fixture, const std::string& relativeTarget) const {
        const std::string from = std::string(KS50_TEST_BINARY_DIR) + "/test_fixtures/" + fixture;
        const std::string to = path_ + "/" + relativeTarget;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(to).parent_path(), error);
        return std::filesystem::copy_file(from, to, error);
    }

private:
    std::string path_;
};

}  // namespace

TEST(Collation, LibraryInTheFolderDecidesTheOrder) {
    ProgramSubfolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(folder.CopyFixture("lhlocale.so", "lhlocale.so"));
    // Declared after the folder, the handler is destroyed first, before the files it was loaded
    // from are removed.
    std::unique_ptr<TDllCollateHandler> handler = TDllCollateHandler::Load(folder.Name());
    ASSERT_NE(handler, nullptr);
    // The stand-in orders backwards.
    EXPECT_GT(handler->Compare("a", "b"), 0);
    EXPECT_LT(handler->Compare("b", "a"), 0);
    EXPECT_EQ(handler->Compare("a", "a"), 0);
}

TEST(Collation, LibraryIsAlsoFoundInTheAssetsFolder) {
    ProgramSubfolder folder;
    // The library lies in the subfolder alone, so a handler can only come from the second place
    // searched.
    ASSERT_TRUE(folder.CopyFixture("lhlocale.so", "assets/lhlocale.so"));
    EXPECT_NE(TDllCollateHandler::Load(folder.Name()), nullptr);
}

TEST(Collation, MissingLibraryOrExportGivesNoHandler) {
    ProgramSubfolder folder;
    EXPECT_EQ(TDllCollateHandler::Load(folder.Name()), nullptr);
    // The fixture is copied under the expected name, so the file is found and the missing export
    // has to cause the refusal.
    ASSERT_TRUE(folder.CopyFixture("no_collate.so", "lhlocale.so"));
    EXPECT_EQ(TDllCollateHandler::Load(folder.Name()), nullptr);
}
