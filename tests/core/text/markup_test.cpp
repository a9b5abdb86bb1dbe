/*
 * Checks the parser for the tags embedded in displayed text. ParseMarkup reads one tag at a given
 * position, reports what the layout must do (line break, padding, tab, cursor) in a TMarkupTag,
 * and keeps lasting style in the state object. Font and alignment tags work as stacks, whereas
 * bold, link and outline are single values that later tags overwrite. Reset must come first, as it
 * supplies the base font that closing tags fall back to. Several tests fix results that may look
 * surprising, such as how quotes and spaces inside a tag are read.
 */
#include "core/text/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace KS50 {
namespace {

const TColor kWhite(1, 1, 1, 1);

// Decoding comes first, so the positions and tag lengths in these tests count characters and not
// bytes.
TTextChars Chars(const char* utf8) {
    return DecodeTextChars(TString(utf8));
}

// Bundles the return value with the tag, so that a test can check both from one call.
struct Parsed {
    bool isTag = false;
    TMarkupTag tag;
};

// Changes the state passed in, which is why many tests call it and ignore the result. The text is
// parsed at one position only; nothing after that tag is read.
Parsed Parse(TTextMarkupState& state, const char* text, int pos = 0) {
    Parsed p;
    p.isTag = state.ParseMarkup(Chars(text), pos, p.tag);
    return p;
}

TTextMarkupState Fresh() {
    TTextMarkupState state;
    state.Reset("fonts/default.mvec", 16, kWhite);
    return state;
}

TEST(Markup, ResetStartsFromTheGraphicsFont) {
    TTextMarkupState state = Fresh();
    EXPECT_EQ(state.GetFontStyle().name, "fonts/default.mvec");
    EXPECT_EQ(state.GetFontStyle().size, 16);
    EXPECT_EQ(state.GetFontStyle().color, kWhite);
    // -1 means that no alignment tag is open.
    EXPECT_EQ(state.GetAlignment(), -1);
    EXPECT_FALSE(state.IsBold());
    EXPECT_TRUE(state.GetLinkId().IsEmpty());
    EXPECT_EQ(state.GetOutlineSize(), 0);
}

// Tag names match in either case, and an unknown tag is still consumed, so it never shows up as
// text. A tab position is reported at four times the number written: 10 gives 40. A closing
// alignment tag reports a change even when none was open.
TEST(Markup, TagsAndWhatTheyReport) {
    struct Case {
        const char* text;
        int length;
        bool lineBreak;
        int pad;
        bool cursor;
        bool alignmentChanged;
        int tab;
    };
    const Case cases[] = {
        {"<br>", 4, true, 0, false, false, 0},
        {"<BR>x", 4, true, 0, false, false, 0},
        {"<bR pad='10'>", 13, true, 10, false, false, 0},
        {"</p>", 4, true, 0, false, false, 0},
        {"<p>", 3, false, 0, false, false, 0},  // no opening p: ignored
        {"<cursor>", 8, false, 0, true, false, 0},
        {"<center>", 8, false, 0, false, true, 0},
        {"</right>", 8, false, 0, false, true, 0},
        {"<tab pos=\"10\">", 14, false, 0, false, false, 40},
        {"<tab pos=10>", 12, false, 0, false, false, 0},  // unquoted: absent
        {"<unknown thing=\"1\">", 19, false, 0, false, false, 0},
        {"<a id=\"x>y\">", 9, false, 0, false, false, 0},  // ends at the first ">"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTextMarkupState state = Fresh();
        Parsed p = Parse(state, c.text);
        ASSERT_TRUE(p.isTag);
        EXPECT_EQ(p.tag.length, c.length);
        EXPECT_EQ(p.tag.lineBreak, c.lineBreak);
        EXPECT_EQ(p.tag.pad, c.pad);
        EXPECT_EQ(p.tag.cursor, c.cursor);
        EXPECT_EQ(p.tag.alignmentChanged, c.alignmentChanged);
        EXPECT_EQ(p.tag.tabPosition, c.tab);
    }
}

// Limits apply to the number as written, so a tab of 999999999 becomes 65536 and then 4 x 65536;
// multiplied first, it would overflow a 32-bit int. Padding is held to 4096 either way, font sizes
// to 0 through 4096 and outlines to 0 through 256. Text that gives no finite number, such as
// "1e999" or "nan", counts as no size, while "1e30" is finite and is clamped.
TEST(Markup, NumbersAreHeldToWhatTheLayoutCanHold) {
    struct Case {
        const char* text;
        int tab;
        int pad;
        int fontSize;
        float outline;
    };
    // Reset gives size 16 and no outline; an outline tag without a usable size gives 2.
    const Case cases[] = {
        {"<tab pos=\"999999999\">", 4 * 65536, 0, 16, 0},
        {"<tab pos=\"-999999999\">", -4 * 65536, 0, 16, 0},
        {"<tab pos=\"65536\">", 4 * 65536, 0, 16, 0},
        {"<br pad=\"2000000000\">", 0, 4096, 16, 0},
        {"<br pad=\"-2000000000\">", 0, -4096, 16, 0},
        {"<font size=\"1000000000\">", 0, 0, 4096, 0},
        {"<font size=\"-5\">", 0, 0, 0, 0},
        {"<font size=\"4096\">", 0, 0, 4096, 0},
        {"<outline size=\"1e30\">", 0, 0, 16, 256},
        {"<outline size=\"-1e30\">", 0, 0, 16, 0},
        {"<outline size=\"1e999\">", 0, 0, 16, 2},
        {"<outline size=\"nan\">", 0, 0, 16, 2},
        {"<outline size=\"2.5\">", 0, 0, 16, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTextMarkupState state = Fresh();
        Parsed p = Parse(state, c.text);
        ASSERT_TRUE(p.isTag);
        EXPECT_EQ(p.tag.tabPosition, c.tab);
        EXPECT_EQ(p.tag.pad, c.pad);
        EXPECT_EQ(state.GetFontStyle().size, c.fontSize);
        EXPECT_EQ(state.GetOutlineSize(), c.outline);
    }
}

// A "<" starts a tag only at the position asked for and only if a ">" follows somewhere; otherwise
// the caller has to treat it as ordinary text.
TEST(Markup, TextThatIsNoTag) {
    TTextMarkupState state = Fresh();
    EXPECT_FALSE(Parse(state, "a<b>").isTag);            // not at the position
    EXPECT_FALSE(Parse(state, "1 < 2 and more").isTag);  // no ">" anywhere
    EXPECT_TRUE(Parse(state, "a<b>", 1).isTag);
    // A tag text that reaches 128 characters ends there; the rest is text. The space outside
    // quotes is not collected, so 129 characters are consumed.
    std::string longTag = "<font face=\"" + std::string(200, 'x') + "\">";
    Parsed p = Parse(state, longTag.c_str());
    ASSERT_TRUE(p.isTag);
    EXPECT_EQ(p.tag.length, 129);
}

TEST(Markup, StyleLinkAndOutlineState) {
    TTextMarkupState state = Fresh();
    Parse(state, "<b>");
    Parse(state, "<i>");
    Parse(state, "<u>");
    EXPECT_TRUE(state.IsBold() && state.IsItalic() && state.IsUnderline());
    // Each closing tag clears its own flag, so italic and underline do not depend on the order of
    // closing.
    Parse(state, "</b>");
    EXPECT_FALSE(state.IsBold());

    Parse(state, "<a id=\"Next\" color=\"#00ff00\">");
    EXPECT_EQ(state.GetLinkId(), "Next");  // values keep their case
    EXPECT_EQ(state.GetLinkColor(), TColor(0, 1, 0, 1));
    // The two attributes differ when absent: the id keeps its last value, but the colour does not
    // keep the green set before.
    Parse(state, "<a>");
    EXPECT_EQ(state.GetLinkId(), "Next");  // no id: stays
    EXPECT_EQ(state.GetLinkColor(), kWhite);
    Parse(state, "</a>");
    EXPECT_TRUE(state.GetLinkId().IsEmpty());

    // A colour is accepted with or without "#". No size is given, so the outline gets the default
    // of 2.
    Parse(state, "<outline color='ff0000' track='wide'>");
    EXPECT_EQ(state.GetOutlineSize(), 2);
    EXPECT_EQ(state.GetOutlineTrack(), 1);
    EXPECT_EQ(state.GetOutlineColor(), TColor(1, 0, 0, 1));
    Parse(state, "<outline size='3' track='sideways'>");
    EXPECT_EQ(state.GetOutlineSize(), 3);
    EXPECT_EQ(state.GetOutlineTrack(), 1);  // unknown track value leaves it
    // A missing track and an unknown one are handled differently: missing resets it to 0, while an
    // unknown value keeps the previous setting.
    Parse(state, "<outline>");
    EXPECT_EQ(state.GetOutlineTrack(), 0);  // missing track: narrow
    Parse(state, "</outline>");
    EXPECT_EQ(state.GetOutlineSize(), 0);
    EXPECT_EQ(state.GetOutlineColor(), TColor());
}

// An opening font tag pushes a full style and the closing tag drops it, so size and colour return
// together.
TEST(Markup, FontTagsPushAndPop) {
    TTextMarkupState state = Fresh();
    Parse(state, "<font color=\"#00FF00\" size=\"20\" face=\"Fonts/Big Serif.mvec\">");
    EXPECT_EQ(state.GetFontStyle().size, 20);
    EXPECT_EQ(state.GetFontStyle().color, TColor(0, 1, 0, 1));
    // A space ends the value part of the tag: the second word is lower-cased.
    EXPECT_EQ(state.GetFontStyle().name, "Fonts/Big serif.mvec");
    Parse(state, "</font>");
    EXPECT_EQ(state.GetFontStyle().size, 16);
    EXPECT_EQ(state.GetFontStyle().color, kWhite);
    // Index 0 is the base style from Reset and is never popped, so stray closing tags cannot run
    // below the stack.
    Parse(state, "</font>");  // unbalanced close stays at the base
    EXPECT_EQ(state.GetFontIndex(), 0);
}

// Eight digits without "#" fill the four bytes in the order SetBytes takes them: 80, FF, 00, 00.
// With the "#" the text has nine characters, and only FF0000 is used.
TEST(Markup, FontColourWithAlpha) {
    TColor expected;
    expected.SetBytes(0x80, 0xFF, 0, 0);
    TTextMarkupState state = Fresh();
    Parse(state, "<font color='80FF0000'>");
    EXPECT_EQ(state.GetFontStyle().color, expected);
    expected.SetBytes(0xFF, 0, 0, 0xFF);  // nine characters: opaque, low 24 bits
    Parse(state, "<font color='#80FF0000'>");
    EXPECT_EQ(state.GetFontStyle().color, expected);
}

// Centre is 1 and right is 2. After two centre tags and one closing tag, one centre is left; right
// then goes on top, and "</left>" removes it, since the name of a closing tag is not compared with
// the entry it pops.
TEST(Markup, AlignmentStack) {
    TTextMarkupState state = Fresh();
    Parse(state, "<center>");
    Parse(state, "<center>");
    Parse(state, "</center>");
    EXPECT_EQ(state.GetAlignment(), 1);
    Parse(state, "<right>");
    EXPECT_EQ(state.GetAlignment(), 2);
    Parse(state, "</left>");  // any closing tag pops the last
    EXPECT_EQ(state.GetAlignment(), 1);
}

// The stack stores entries 0 to 31, with the base at 0, so sizes 32 to 40 are counted but not
// kept. Counting them matters: 39 closing tags bring the index from 40 to 1, where size 1 is
// stored. If the count had stopped at 31, the same tags would already have reached the base.
TEST(Markup, StacksDeeperThanTheyHoldStillBalance) {
    TTextMarkupState state = Fresh();
    for (int i = 1; i <= 40; ++i) {
        std::string tag = "<font size='" + std::to_string(i) + "'>";
        Parse(state, tag.c_str());
    }
    EXPECT_EQ(state.GetFontIndex(), 40);
    EXPECT_EQ(state.GetFontStyle().size, 31);  // the last stored entry
    for (int i = 0; i < 39; ++i)
        Parse(state, "</font>");
    EXPECT_EQ(state.GetFontStyle().size, 1);
    Parse(state, "</font>");
    EXPECT_EQ(state.GetFontStyle().size, 16);
}

// ReadTag stores the collected tag text in the state, and GetAttribute and TagIs search that
// stored text, so each ReadTag replaces what they see. Names are compared in lower case.
TEST(Markup, AttributeSearch) {
    TTextMarkupState state = Fresh();
    int length = 0;
    ASSERT_TRUE(state.ReadTag(Chars("<Font Size='12' face=\"A\">"), 0, length));
    std::u32string value;
    ASSERT_TRUE(state.GetAttribute("size", value));
    // A double quote anywhere after the name wins over the nearer single quote.
    EXPECT_EQ(value, U"A");
    ASSERT_TRUE(state.GetAttribute("face", value));
    EXPECT_EQ(value, U"A");
    EXPECT_FALSE(state.GetAttribute("color", value));
    // Without a double quote in the tag, the single quotes delimit the value and size is found as
    // 12.
    ASSERT_TRUE(state.ReadTag(Chars("<font size='12'>"), 0, length));
    ASSERT_TRUE(state.GetAttribute("size", value));
    EXPECT_EQ(value, U"12");
    EXPECT_TRUE(state.TagIs("font"));
    // TagIs compares only the beginning of the stored text, so a short name also matches longer
    // tags, and callers have to test longer names with that in mind.
    EXPECT_TRUE(state.TagIs("f"));
    EXPECT_TRUE(state.TagIs("fontsize"));  // spaces outside quotes are not collected
    EXPECT_FALSE(state.TagIs("fonts="));
}

}  // namespace
}  // namespace KS50
