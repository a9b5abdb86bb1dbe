#include "core/text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace KS50;

namespace {

// A scoped enum does not convert to int by itself, so printing Red as 3 shows that the formatter
// does the conversion.
enum class TColour { Red = 3 };

// Copies by byte length, so comparisons are made on UTF-8 bytes and not on characters.
std::string Str(const TString& text) {
    return std::string(text.CStr(), text.ByteLength());
}

}  // namespace

TEST(Format, PlaceholdersAndConversions) {
    EXPECT_EQ(Str(Format("%2% before %1%", "a", "b")), "b before a");
    EXPECT_EQ(Str(Format("%s=%d", "x", 5)), "x=5");
    // A numbered placeholder does not advance the running argument: after "%2%" the first "%s"
    // still takes "a".
    EXPECT_EQ(Str(Format("%2% %s %s", "a", "b")), "b a b");
    EXPECT_EQ(Str(Format("100%% done", 1)), "100% done");
    EXPECT_EQ(Str(Format("%5.2f", 3.14159f)), " 3.14");
    EXPECT_EQ(Str(Format("%c", 65)), "A");
    // "%c" on a string gives its first character, here both bytes of one UTF-8 sequence.
    EXPECT_EQ(Str(Format("%c", TString("\xC3\xA9tude"))), "\xC3\xA9");
    // A width on "%c" has no effect, so no padding appears.
    EXPECT_EQ(Str(Format("%3c", 'x')), "x");
    EXPECT_EQ(Str(Format("%s", 7u)), "7");
    EXPECT_EQ(Str(Format("%s", static_cast<void*>(nullptr))), "[null]");
    EXPECT_EQ(Str(Format("%Lf", "2.5")), "2.500000");
    EXPECT_EQ(Str(Format("total: %d%", 3)), "total: 3%");
    EXPECT_EQ(Str(EscapePercent("50%")), "50%%");
}

// Arguments are numbered from 1. With two arguments, 0 and 9 are both out of range and pick "a".
TEST(Format, PositionalNumbersNoArgumentHasSelectTheFirst) {
    EXPECT_EQ(Str(Format("%0%|%1%|%2%|%9%", "a", "b")), "a|a|b|a");
    EXPECT_EQ(Str(Format("%3%", 1, 2, 3)), "3");
    // The "%%" between two placeholders is not an escaped sign here: the first closes one
    // placeholder and the second opens the next.
    EXPECT_EQ(Str(Format("%5%%4%%3%%2%%1%", "a", "b", "c", "d", "e")), "edcba");
    // Unnumbered conversions past the last argument fall back to the first as well.
    EXPECT_EQ(Str(Format("%d %d %d", 1, 2)), "1 2 1");
}

// Addresses print as hexadecimal. With "%08x" eight digits are a minimum, so a longer address must
// come out whole, while "%s" and "%p" put it in brackets and print null as "[null]".
TEST(Format, PointerAddresses) {
    int target = 0;
    void* address = &target;
    char expected[64];
    std::snprintf(expected, sizeof(expected), "%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    EXPECT_EQ(Str(Format("%08x", address)), expected);
    EXPECT_GE(Str(Format("%08x", address)).size(), 8u);
    std::snprintf(expected, sizeof(expected), "[%llx]",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    EXPECT_EQ(Str(Format("%s", address)), expected);
    EXPECT_EQ(Str(Format("%p", address)), expected);
    EXPECT_EQ(Str(Format("%p", nullptr)), "[null]");
    EXPECT_EQ(Str(Format("%c", address)), "#");
    EXPECT_EQ(Str(Format("%08x", static_cast<void*>(reinterpret_cast<int*>(0x1234)))), "00001234");
}

TEST(Format, EachTypeConvertsByItsOwnRules) {
    // The argument's type decides the text and the conversion only shapes it. For example, 65.9f
    // gives 65 for "%d" and, through that code, "A" for "%c"; its "%s" shows 65.900002 because the
    // float is widened to double. Text "42abc" gives 42 for "%d". Argument text is never scanned
    // again, so "100%% %d" passed to "%s" comes out with both signs and the "%d" intact.
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {Str(Format("%s|%d|%c|%.1f", true, true, true, true)), "[true]|1|T|1.0"},
        {Str(Format("%s|%d|%c", false, false, false)), "[false]|0|F"},
        {Str(Format("%s|%d|%x", -1, -1, -1)), "-1|-1|ffffffff"},
        {Str(Format("%s|%u|%x", 4294967295u, 4294967295u, 255u)), "4294967295|4294967295|ff"},
        {Str(Format("%ld|%s|%lx", -5000000000L, -5000000000L, -1L)),
         "-5000000000|-5000000000|ffffffffffffffff"},
        {Str(Format("%s|%lu", 18446744073709551615ul, 18446744073709551615ul)),
         "18446744073709551615|18446744073709551615"},
        {Str(Format("%s|%d|%c|%.2e", 65.9f, 65.9f, 65.9f, 65.9f)), "65.900002|65|A|6.59e+01"},
        {Str(Format("%s|%i|%g", 2.5, -2.5, 2.5)), "2.500000|-2|2.5"},
        {Str(Format("%s|%d|%.1f|%c", TString("42abc"), TString("42abc"), TString("1.5"),
                    TString("xy"))),
         "42abc|42|1.5|x"},
        {Str(Format("%d|%s", TColour::Red, TColour::Red)), "3|3"},
        {Str(Format("%d|%c|%s", 'A', 'A', 'A')), "65|A|65"},
        {Str(Format("%02d:%02i", 7, 3)), "07:03"},
        {Str(Format("%.02f", 2.0 / 3.0)), "0.67"},
        {Str(Format("%8x|%-4d|%+d", 255, 7, 7)), "      ff|7   |+7"},
        {Str(Format("%5s|%-5s|%.2s", "ab", "ab", "abc")), "   ab|ab   |ab"},
        {Str(Format("%ws", "wide")), "wide"},
        {Str(Format("%ls", TString("wide"))), "wide"},
        {Str(Format("%s", std::string("std"))), "std"},
        {Str(Format("%s", static_cast<const char*>(nullptr))), ""},
        {Str(Format("%d;%s", 12, "twelve")), "12;twelve"},
        {Str(Format("%s|%1%", "100%% %d", TString("%n"))), "100%% %d|100%% %d"},
        {Str(Format("gDialogWidth = %d; gDialogHeight= %d ;", 800, 600)),
         "gDialogWidth = 800; gDialogHeight= 600 ;"},
        {Str(Format("DX Error: %s (0x%x), File %s, Line %d", "E_FAIL", std::int32_t(-2147467259),
                    "platformdata", 12)),
         "DX Error: E_FAIL (0x80004005), File platformdata, Line 12"},
        {Str(Format("%s %s %s %s %s", "1", "2", "3", "4", "5")), "1 2 3 4 5"},
        {Str(Format("%d-%d-%d-%d", 1, 2, 3, 4)), "1-2-3-4"},
        {Str(Format("%s%d%s", "a", 1, "b")), "a1b"},
        {Str(Format("%s", 1e20f)), "100000002004087734272.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// Converting an out-of-range floating value to int is undefined in C++, so such values must be
// clamped first: 1e30 becomes 2147483647 and NAN becomes 0. The last check uses 0x110000, one past
// the highest Unicode code point, which gives no character.
TEST(Format, NumbersThatDoNotFitAnIntSaturate) {
    EXPECT_EQ(Str(Format("%d", NAN)), "0");
    EXPECT_EQ(Str(Format("%d", 1e30)), "2147483647");
    EXPECT_EQ(Str(Format("%d", -1e30f)), "-2147483648");
    EXPECT_EQ(Str(Format("%d", INFINITY)), "2147483647");
    EXPECT_EQ(Str(Format("%c", -65.0)), "");  // no character has a negative code
    EXPECT_EQ(Str(Format("%c", 0x110000)), "");
}

TEST(Format, DataFormatsCannotReachThePlatformFormatterUnsafely) {
    // "%n" would write through the argument, "*" and "$" would read arguments never passed.
    int target = 1234;
    // The conversion is consumed but prints nothing, and the check below shows that the target was
    // not written.
    EXPECT_EQ(Str(Format("a%nb", &target)), "ab");
    EXPECT_EQ(target, 1234);
    // The "*" is dropped and consumes no argument, so 5 is the value printed and not a width.
    EXPECT_EQ(Str(Format("[%*d]", 5)), "[5]");
    // The precision goes together with its "*". A lone "." would mean precision 0 and print no
    // text.
    EXPECT_EQ(Str(Format("[%.*s]", "abc")), "[abc]");
    // Only the "$" is dropped; the 2 stays as a width, which explains the space before "x".
    EXPECT_EQ(Str(Format("[%2$s]", "x")), "[ x]");
    EXPECT_EQ(Str(Format("[%lls|%qd|%jd|%zd]", "x", 1, 2, 3)), "[x|1|2|3]");
    EXPECT_EQ(Str(Format("%s %s %s %s", "only")), "only only only only");
}

// The single argument is always 3. In "%%%" the first two signs make one and the last is copied,
// giving "%%". In "100% sure" the space counts as a flag and "s" as the conversion letter, so "%
// s" prints 3 and "ure" remains.
TEST(Format, StrayPercentSignsAreCopiedOnce) {
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"total: %d%", "total: 3%"},
        {"%", "%"},
        {"%%%", "%%"},
        {"50%% %", "50% %"},
        {"no conversions", "no conversions"},
        {"", ""},
        {"%1", "%1"},
        // "%" followed by text: the conversion runs to the first conversion letter.
        {"100% sure", "1003ure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(Format(c.format, 3)), c.expected) << c.format;
    }
    EXPECT_EQ(Str(Format(TString("%s|%s"), TString("a"), "b")), "a|b");
}

// Both "%s" and "%1%" vanish when there is nothing to print, but "%%" still becomes one sign.
TEST(Format, WithoutArgumentsConversionsPrintNothing) {
    EXPECT_EQ(Str(Format("a%sb%%c%1%")), "ab%c");
}

TEST(Format, AssignFormatSetsTheString) {
    TString text("old");
    text.AssignFormat("%s-%d", "new", 2);
    EXPECT_EQ(Str(text), "new-2");
    text.AssignFormat(TString("%1%"), 5u);
    EXPECT_EQ(Str(text), "5");
}

// Results must not be cut at any internal size. A result of 4,095 characters plus its terminator
// fills 4,096 bytes exactly, and one of 4,096 needs a byte more, so both sides of that boundary
// are checked.
TEST(Format, LongResultsComeBackWhole) {
    const std::string big(5000, 'x');
    const TString text(big.c_str());
    EXPECT_EQ(Str(Format("<%s>", text)), "<" + big + ">");
    EXPECT_EQ(Str(Format("%4000d", 1)).size(), 4000u);
    EXPECT_EQ(Str(Printf("<%s>", big.c_str())), "<" + big + ">");
    EXPECT_EQ(Printf("%4096d", 1).ByteLength(), 4096);
    EXPECT_EQ(Printf("%4095d", 1).ByteLength(), 4095);
    EXPECT_EQ(Printf("%s", "").ByteLength(), 0);
}

TEST(Format, PrintfAcceptsStrings) {
    EXPECT_EQ(Str(Printf("%s=%d", TString("key"), 4)), "key=4");
    EXPECT_EQ(Str(Printf("%x", 255u)), "ff");
    // Length counts characters, so the two bytes of this sequence count as 1.
    EXPECT_EQ(Printf("%s", TString("\xC3\xA9")).Length(), 1);
}

// Each width and each precision is held to 4,096 on its own, so two conversions may give 8,192.
// For "%5000.5000e" the number itself is "1.", 4,096 decimals and "e+00", which makes 4,102
// characters; that already exceeds the width, so no padding is added.
TEST(Format, WidthsAndPrecisionsFromTheFormatAreHeldToABound) {
    // A format may come from data: none of these may take more than a few kilobytes.
    struct Case {
        const char* format;
        std::size_t length;
    } cases[] = {
        {"%200000000d", 4096},  {"%99999999999d", 4096},   {"%2147483647d%2147483647d", 8192},
        {"%.999999999f", 4098},                             // "1." and 4,096 decimals
        {"%-5000s|", 4097},     {"%5000.5000e", 4096 + 6},  // the exponent is never cut
        {"%04097x", 4096},      {"%.4096d", 4096},         {"%4096d", 4096},
        {"%4095d", 4095},
    };
    for (const Case& c : cases) {
        // Two arguments are passed because one of the formats has two conversions.
        EXPECT_EQ(Str(Format(c.format, 1, 1)).size(), c.length) << c.format;
    }
    // Everyday widths and precisions print exactly as they always did.
    EXPECT_EQ(Str(Format("[%5.2f|%-4d|%08.3f|%.3s]", 3.14159, 7, -2.5, "abcdef")),
              "[ 3.14|7   |-002.500|abc]");
}

// Escaping and then formatting must return the original bytes, with or without arguments.
TEST(Format, EscapePercentDoublesEverySign) {
    EXPECT_EQ(Str(EscapePercent("%%a%")), "%%%%a%%");
    EXPECT_EQ(Str(EscapePercent("")), "");
    EXPECT_EQ(Str(Format(EscapePercent("50% of %d"))), "50% of %d");
    // Damaged UTF-8: a lead byte that promises more than follows must not hide the "%" that
    // Format, reading bytes, will see.
    for (const char* text : {"\xC3%d", "\xE2\x82%s", "\xF0%\xF0%%", "%\xFF%", "a\xC3"}) {
        const TString escaped = EscapePercent(text);
        // A sign left undoubled would start a conversion, and "X" or a missing sign would show up
        // in the result.
        EXPECT_EQ(Str(Format(escaped, "X")), text) << Str(escaped);
    }
}

// Next appends the literal text before a conversion to output and describes that conversion; the
// caller then appends the printed argument itself. "%2%" is reported as "%s" with argument 2 and
// leaves nextArgument at 1, so "%5.1f" takes argument 1 and moves it to 2. The last call finds no
// conversion, yet still appends the remaining "d%" before returning false.
TEST(Format, CursorWalksConversionByConversion) {
    const TString format("a%%b%2%c%5.1fd%");
    TFormatSpec cursor;
    ASSERT_TRUE(cursor.Next(format));
    EXPECT_EQ(Str(cursor.output), "a%b");
    EXPECT_EQ(Str(cursor.conversion), "%s");
    EXPECT_EQ(cursor.argumentNumber, 2);
    EXPECT_EQ(cursor.kind, kFormatText);
    EXPECT_EQ(cursor.nextArgument, 1);
    cursor.output.Append(FormatArgument(cursor, "B"));

    ASSERT_TRUE(cursor.Next(format));
    EXPECT_EQ(Str(cursor.conversion), "%5.1f");
    EXPECT_EQ(cursor.argumentNumber, 1);
    EXPECT_EQ(cursor.nextArgument, 2);
    EXPECT_EQ(cursor.kind, kFormatFloating);
    cursor.output.Append(FormatArgument(cursor, 2.25));

    EXPECT_FALSE(cursor.Next(format));
    EXPECT_EQ(Str(cursor.output), "a%bBc  2.2d%");
}

// The kind tells the caller which argument form to supply. A numbered placeholder counts as text,
// "%p" and "%n" as integers, and the "L" modifier alone separates long floating from floating.
TEST(Format, CursorKinds) {
    struct Case {
        const char* format;
        int kind;
        const char* conversion;
    } cases[] = {
        {"%s", kFormatText, "%s"},          {"%7%", kFormatText, "%s"},
        {"%-3c", kFormatCharacter, "%-3c"}, {"%lld", kFormatInteger, "%lld"},
        {"%p", kFormatInteger, "%p"},       {"%n", kFormatInteger, "%n"},
        {"%g", kFormatFloating, "%g"},      {"%Le", kFormatLongFloating, "%Le"},
        {"%08X", kFormatInteger, "%08X"},   {"%o", kFormatInteger, "%o"},
    };
    for (const Case& c : cases) {
        TFormatSpec cursor;
        ASSERT_TRUE(cursor.ParseNext(c.format, 0)) << c.format;
        EXPECT_EQ(cursor.kind, c.kind) << c.format;
        EXPECT_EQ(Str(cursor.conversion), c.conversion);
    }
    // An escaped sign and a lone sign are both literal text, so neither counts as a conversion.
    TFormatSpec cursor;
    EXPECT_FALSE(cursor.ParseNext("50%% only", 0));
    EXPECT_FALSE(cursor.ParseNext("%", 0));
}
