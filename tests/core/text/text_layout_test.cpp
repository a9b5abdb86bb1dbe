#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/text/font_table.h"
#include "core/text/text_graphic.h"
#include "core/text/vector_font.h"
#include "tests/core/text/font_fixture.h"
#include "tests/core/text/wrap_check.h"

namespace KS50 {
namespace {

// The fixture font's characters are 5 units wide in a box of 10 units (ascent 8, descent 2):
// at size 10 a unit is 3.2 quarter pixels, a character 16 quarter pixels (4 pixels), and a
// line starts 4 quarter pixels in (the first glyph's ink starts at 0).
using testing_text::kMono;
const TColor kWhite(1, 1, 1, 1);

class TextLayoutTest : public testing_text::TMonoFontTest {
protected:
    std::unique_ptr<TTextGraphic> Make(const char* text, int width, int flags = 0, int size = 10) {
        return std::unique_ptr<TTextGraphic>(
            TTextGraphic::Create(text, width, 100, flags, kMono, size, kWhite));
    }

    // Each line as its runs' [first, last] index pairs.
    static std::vector<std::vector<std::pair<int, int>>> Runs(const TTextGraphic& g) {
        std::vector<std::vector<std::pair<int, int>>> out;
        for (const auto& line : g.GetLines()) {
            out.emplace_back();
            for (const TTextRun& run : line->runs)
                out.back().emplace_back(run.first, run.last);
        }
        return out;
    }
};

using RunList = std::vector<std::vector<std::pair<int, int>>>;

TEST_F(TextLayoutTest, LineBreaking) {
    const char* shy =
        "aaa\xC2\xAD"
        "bbbb";
    struct Case {
        const char* name;
        const char* text;
        int width;
        int flags;
        RunList runs;
    };
    const std::vector<Case> cases = {
        {"break at the space, which belongs to neither line",
         "aaaa bbbb",
         20,
         0,
         {{{0, 3}}, {{5, 8}}}},
        {"a long word breaks at the overflowing character",
         "abcdefgh",
         20,
         0,
         {{{0, 3}}, {{4, 7}}}},
        {"soft hyphen: the line ends with it", shy, 20, 0, {{{0, 3}}, {{4, 7}}}},
        {"soft hyphen unbroken: two runs around it", shy, 100, 0, {{{0, 2}, {4, 7}}}},
        {"no-wrap flag", "aaaa bbbb", 5, kTextNoWrap, {{{0, 8}}}},
        {"newline", "ab\ncd", 100, 0, {{{0, 1}}, {{3, 4}}}},
        {"a leading space at pen 0 is no break", " aaaaa", 20, 0, {{{0, 3}}, {{4, 5}}}},
        {"a box narrower than a character still takes one per line",
         "abc",
         1,
         0,
         {{{0, 0}}, {{1, 1}}, {{2, 2}}}},
        {"tags end runs", "a<b>b</b>c", 100, 0, {{{0, 0}, {4, 4}, {9, 9}}}},
        {"a backslash escapes the tag", "\\<b>x", 100, 0, {{{0, 4}}}},
        {"br ends the line", "ab<br>cd", 100, 0, {{{0, 1}}, {{6, 7}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = Make(c.text, c.width, c.flags);
        EXPECT_EQ(Runs(*g), c.runs);
    }
}

// A path (no spaces to break at) in a box 4 characters wide: each line that would end inside
// it ends after its last "/" on that line; the text around the path is left as it breaks.
TEST_F(TextLayoutTest, APathBreaksOnlyAfterItsSlashes) {
    struct Case {
        const char* name;
        const char* text;
        const char* path;
        const char* broken;  // the text with the breaks put in
    };
    const std::vector<Case> cases = {
        {"a line ending inside a name ends after the slash", "ab/cdefg", "ab/cdefg", "ab/\ncdefg"},
        {"each line at its own last slash", "ab/c/de/fg/hi", "ab/c/de/fg/hi",
         "ab/\nc/\nde/\nfg/\nhi"},
        {"a line without a slash keeps its break", "abcdefgh", "abcdefgh", "abcdefgh"},
        {"a line ending after a slash stays", "abc/defg", "abc/defg", "abc/defg"},
        {"the words before the path break as they did", "abcdefgh ab/cdefg", "ab/cdefg",
         "abcdefgh ab/\ncdefg"},
        {"a path not in the text", "ab/cdefg", "x/y", "ab/cdefg"},
        {"no path", "ab/cdefg", "", "ab/cdefg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = Make(c.text, 20);
        const std::string expected = c.broken;
        EXPECT_EQ(BreakPathAtSlashes(*g, c.path), expected != c.text);
        EXPECT_EQ(std::string(g->GetText().CStr()), expected);
        // Laid out again: the lines are those of the new text.
        EXPECT_EQ(Runs(*g), Runs(*Make(expected.c_str(), 20)));
    }
}

TEST_F(TextLayoutTest, RunsCarryTheirStyleAndLink) {
    auto g = Make("one <b>two</b> <a id='x'>three</a> four", 500);
    std::vector<std::pair<bool, std::string>> styles;
    for (const TTextRun& run : g->GetLines()[0]->runs) {
        if (run.last >= run.first)
            styles.emplace_back(run.bold, run.linkId.CStr());
    }
    const std::vector<std::pair<bool, std::string>> expected = {
        {false, ""}, {true, ""}, {false, ""}, {false, "x"}, {false, ""}};
    EXPECT_EQ(styles, expected);
}

TEST_F(TextLayoutTest, PositionsInPixels) {
    auto g = Make("aaaa bbbb", 20);
    const TTextLine& first = *g->GetLines()[0];
    // 4 quarter pixels of first-glyph offset, then four glyphs of 16.
    EXPECT_EQ(first.runs[0].startX, 0);
    EXPECT_EQ(first.runs[0].endX, 17);
    EXPECT_FLOAT_EQ(first.xOffset, 1.5f);  // first-glyph offset / 4 + 0.5
    EXPECT_EQ(first.height, 10);
    EXPECT_EQ(first.baseline, 31);  // (8 + 0.15 x 10 / 0.8) x 3.2
    EXPECT_EQ(g->GetTotalHeight(), 20);

    // The soft hyphen takes no room unless the line breaks there.
    auto shy = Make(
        "aaa\xC2\xAD"
        "bbbb",
        100);
    EXPECT_EQ(shy->GetLines()[0]->runs.back().endX, (4 + 7 * 16) / 4);
}

TEST_F(TextLayoutTest, Alignment) {
    struct Case {
        const char* text;
        int flags;
        std::vector<int> anchors;
        std::vector<float> offsets;
    };
    // "abcd" is 17 pixels wide; a line of "ab" 9.
    const Case cases[] = {
        {"abcd", kTextCenter, {50}, {-8.5f + 1.5f}},
        {"abcd", kTextRight, {99}, {-17 + 1.5f}},
        {"abcd", kTextCenter | kTextRight, {50}, {-8.5f + 1.5f}},
        {"ab<right>cd</right>ab", 0, {0, 99, 0}, {1.5f, -9 + 1.5f, 1.5f}},
        {"<center>ab<center>cd</center>ab",
         0,
         {0, 50, 50, 50},
         {0.5f, -4.5f + 1.5f, -4.5f + 1.5f, -4.5f + 1.5f}},  // the first line holds only the tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = Make(c.text, 100, c.flags);
        std::vector<int> anchors;
        std::vector<float> offsets;
        for (const auto& line : g->GetLines()) {
            anchors.push_back(line->xAnchor);
            offsets.push_back(line->xOffset);
        }
        EXPECT_EQ(anchors, c.anchors);
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST_F(TextLayoutTest, LineHeightsAndVerticalPlacement) {
    auto g = Make("a<font size='20'>b</font>c<br pad='10'>d", 100);
    ASSERT_EQ(g->GetLineCount(), 2);
    EXPECT_EQ(g->GetLines()[0]->height, 30);  // the larger size plus the pad
    EXPECT_EQ(g->GetLines()[1]->height, 10);
    EXPECT_EQ(g->GetTopAnchor(), 0);

    auto centred = Make("a<br>b", 100, kTextVCenter);
    EXPECT_EQ(centred->GetTopAnchor(), 50);
    EXPECT_FLOAT_EQ(centred->GetVerticalOffset(), -10);
    auto bottom = Make("a<br>b", 100, kTextBottom);
    EXPECT_EQ(bottom->GetTopAnchor(), 100);
    EXPECT_FLOAT_EQ(bottom->GetVerticalOffset(), -20);

    auto wide = Make("<outline size='3' track='wide'>a", 100);
    EXPECT_EQ(wide->GetLines()[0]->height, 10 + 6);

    auto empty = Make("", 100);
    EXPECT_EQ(empty->GetLineCount(), 0);
    EXPECT_EQ(empty->GetTotalHeight(), 0);
}

TEST_F(TextLayoutTest, NumbersFromMarkupStayInsideTheLayoutsMeasures) {
    struct Case {
        const char* text;
        int height;  // of the first line
        int endX;    // of the first line's last run
    };
    // Held to tab 65,536 pixels, font size 4,096, outline 256, pad 4,096.
    const Case cases[] = {
        {"<tab pos=\"999999999\">a", 10, 65536 + 4 + 1},
        {"<tab pos=\"-999999999\">a", 10, -65536 + 4 + 1},
        {"<font size=\"1000000000\">a", 4096, 4096 * 4 / 10 + 1},
        {"<outline size=\"1e30\" track=\"wide\">a", 10 + 512, 4 + 1 + 512},
        {"<outline size=\"1e40\" track=\"wide\">a", 10 + 4, 4 + 1 + 4},
        {"a<br pad=\"2000000000\">", 10 + 4096, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto g = Make(c.text, 100, kTextNoWrap);
        ASSERT_GE(g->GetLineCount(), 1);
        const TTextLine& line = *g->GetLines()[0];
        EXPECT_EQ(line.height, c.height);
        ASSERT_FALSE(line.runs.empty());
        EXPECT_NEAR(line.runs.back().endX, c.endX, 1);
    }
}

TEST_F(TextLayoutTest, ItalicStepMovesThePen) {
    // At size 30 a unit is 9.6 quarter pixels: the step is 9.6 / 3 x descent 2 = 6.4.
    auto upright = Make("ab", 500, 0, 30);
    auto italic = Make("a<i>b", 500, 0, 30);
    EXPECT_EQ(upright->GetLines()[0]->runs.back().endX, (4 + 96) / 4);
    EXPECT_EQ(italic->GetLines()[0]->runs.back().endX, 106 / 4);
}

TEST_F(TextLayoutTest, CharactersMissingFromTheFontUseTheDefaultFont) {
    auto g = Make(
        "a\xC3\xA9"
        "a\xE4\xB8\x80"
        "a",
        500);  // e acute; a CJK ideograph nobody has
    const auto& runs = g->GetLines()[0]->runs;
    ASSERT_EQ(runs.size(), 3u);
    TVectorFont* mono = GetFont(kMono);
    TVectorFont* fallback = GetFont(kDefaultFontPath);
    EXPECT_EQ(runs[0].font, mono);
    EXPECT_EQ(runs[1].font, fallback);
    EXPECT_EQ(runs[1].ownFont, mono);
    EXPECT_EQ(runs[1].first, 1);
    EXPECT_EQ(runs[2].font, mono);
    EXPECT_EQ(runs[2].first, 2);
    EXPECT_EQ(runs[2].last, 4);
    // The ideograph takes no room: the last run is two characters wide.
    EXPECT_EQ(runs[2].endX - runs[2].startX, 8);
}

TEST_F(TextLayoutTest, FontWithoutMetricsTakesNoRoom) {
    std::vector<uint8_t> flat = testing_text::BuildFontFile({{'a', 0, 0, 0, 0, 5}});
    RegisterMemoryFile("fonts/flat.mvec", flat.data(), flat.size());
    std::unique_ptr<TTextGraphic> g(
        TTextGraphic::Create("aaaa", 100, 100, 0, "fonts/flat.mvec", 10, kWhite));
    ASSERT_EQ(g->GetLineCount(), 1);
    EXPECT_EQ(g->GetLines()[0]->runs[0].scale, 0);
    EXPECT_EQ(g->GetLines()[0]->runs[0].endX, 1);  // only the first-glyph offset
}

TEST_F(TextLayoutTest, SettersLayOutAgain) {
    auto g = Make("aaaa bbbb", 100);
    EXPECT_EQ(g->GetLineCount(), 1);
    g->SetSize(20, 100);
    EXPECT_EQ(g->GetLineCount(), 2);
    g->SetFontSize(20);
    EXPECT_EQ(g->GetLines()[0]->height, 20);
    g->SetText("a<br>b<br>c<br>d");
    EXPECT_EQ(g->GetLineCount(), 4);
    g->SetFontName("");
    EXPECT_EQ(g->GetFontName(), kBuiltInFontName);

    g->SetFontSize(10);
    g->SetFontName(kMono);
    g->SetSize(100, 25);
    g->SetLineSpacing(2);
    EXPECT_EQ(g->CountLinesFittingFromEnd(1), 2);  // 12 + 12 fit in 25, the third does not
    EXPECT_EQ(g->CountLinesFittingFromEnd(0.5f), 0);
}

// A caller's base size and line spacing are held to what the markup itself allows.
TEST_F(TextLayoutTest, BaseSizesAndSpacingsAreHeldToTheMarkupsBounds) {
    struct Case {
        int size;
        int kept;
    } cases[] = {{INT_MAX, 4096}, {5000, 4096}, {-5, 0}, {INT_MIN, 0}, {30, 30}};
    for (const Case& c : cases) {
        auto g = Make("a", 100, 0, c.size);
        EXPECT_EQ(g->GetFontSize(), c.kept) << c.size;
        ASSERT_EQ(g->GetLineCount(), 1) << c.size;
        EXPECT_EQ(g->GetLines()[0]->height, c.kept) << c.size;
        auto resized = Make("a", 100);
        resized->SetFontSize(c.size);
        EXPECT_EQ(resized->GetFontSize(), c.kept) << c.size;
    }
    auto g = Make("a<br>b", 100);
    g->SetLineSpacing(INT_MAX);
    EXPECT_EQ(g->GetLineSpacing(), TTextGraphic::kMaxLineSpacing);
    EXPECT_EQ(g->CountLinesFittingFromEnd(1), 2);  // the last line alone overfills the box
    g->SetLineSpacing(INT_MIN);
    EXPECT_EQ(g->GetLineSpacing(), -TTextGraphic::kMaxLineSpacing);
}

// A break goes back to the soft hyphen or space it breaks at and reads the tags after it again:
// a font they opened is opened once, and the text after its closing tag is back in the size
// before it.
TEST_F(TextLayoutTest, AFontOpenedPastABreakEndsAtItsClosingTag) {
    for (const char* text :
         {"aaa\xC2\xAD<font size='20'>bbbb</font> c", "aaa <font size='20'>bbbb</font> c"}) {
        SCOPED_TRACE(text);
        auto g = Make(text, 20);
        std::vector<int> heights;
        for (const auto& line : g->GetLines())
            heights.push_back(line->height);
        EXPECT_EQ(heights, (std::vector<int>{10, 20, 20, 10}));
        EXPECT_EQ(g->GetLines().back()->runs.back().fontIndex, 0);
    }
}

// The words of a text, as a reader counts them: spaces, newlines and the tags that end a line
// part them; soft hyphens and the other tags do not.
std::vector<std::string> TextWords(const TTextChars& chars) {
    std::vector<std::string> words(1);
    TTextMarkupState markup;
    markup.Reset(TString(), 0, TColor());
    auto part = [&words] {
        if (!words.back().empty())
            words.emplace_back();
    };
    const int length = static_cast<int>(chars.size());
    for (int i = 0; i < length; ++i) {
        TMarkupTag tag;
        if (markup.ParseMarkup(chars, i, tag)) {
            if (tag.lineBreak || tag.alignmentChanged)
                part();
            i += tag.length - 1;
            continue;
        }
        char32_t c = chars[i];
        if (c == '\\' && i + 1 < length) {
            c = chars[++i];
        } else if (c == ' ') {
            part();
            continue;
        }
        if (c == '\n') {
            part();
        } else if (c != testing_text::kWrapSoftHyphen) {
            words.back() += testing_text::Utf8(std::u32string(1, c));
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

// The words the lines draw: a line's end parts words, unless the line ends in a soft hyphen.
std::vector<std::string> DrawnWords(const TTextGraphic& g) {
    std::vector<std::string> words;
    std::string word;
    auto part = [&] {
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (const std::u32string& line : testing_text::DrawnLines(g)) {
        for (char32_t c : line) {
            if (c == ' ')
                part();
            else if (c != testing_text::kWrapSoftHyphen)
                word += testing_text::Utf8(std::u32string(1, c));
        }
        if (line.empty() || line.back() != testing_text::kWrapSoftHyphen)
            part();
    }
    part();
    return words;
}

std::vector<std::string> DrawnLineTexts(const TTextGraphic& g) {
    std::vector<std::string> out;
    for (const std::u32string& line : testing_text::DrawnLines(g))
        out.push_back(testing_text::Utf8(line));
    return out;
}

// A character is 4 pixels and a line starts 1 pixel in: n characters fit a box of 4n + 2
// pixels and no narrower.
TEST_F(TextLayoutTest, WrappedLinesKeepEveryWord) {
    struct Case {
        const char* name;
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a short word fits the line exactly",
         "was never in the house",
         4 * 12 + 2,
         {"was never in", "the house"}},
        {"a short word one pixel short of fitting starts the next line",
         "was never in the house",
         4 * 12 + 1,
         {"was never", "in the", "house"}},
        {"a one-letter word at the break", "never a word", 4 * 7 + 2, {"never a", "word"}},
        // The italic word's slant, in and out, adds 2.7 pixels to the line.
        {"a word after a markup span",
         "and <i>listen</i> before you",
         4 * 17 + 5,
         {"and listen before", "you"}},
        {"a break right after a markup span",
         "and <i>listen</i> before you",
         4 * 10 + 3,
         {"and listen", "before you"}},
        {"a styled word at the break",
         "was never <b>in</b> the house",
         4 * 12 + 2,
         {"was never in", "the house"}},
        {"a styled word pushed to the next line",
         "was never <b>in</b> the house",
         4 * 11 + 2,
         {"was never", "in the", "house"}},
        {"the break's space inside a styled span",
         "was <b>never in</b> the house",
         4 * 9 + 2,
         {"was never", "in the", "house"}},
        // "in" at size 20 is as wide as four letters.
        {"a word in a larger font at the break",
         "never <font size='20'>in</font> the house",
         4 * 10 + 1,
         {"never", "in the", "house"}},
        {"a link around the break",
         "go <a id='x'>to the</a> door",
         4 * 5 + 2,
         {"go to", "the", "door"}},
        {"two spaces at the break keep one", "never  in", 4 * 6 + 2, {"never ", "in"}},
        {"a line break and a wrap",
         "one<br>two three four",
         4 * 9 + 2,
         {"one", "two three", "four"}},
        {"a newline and a wrap", "one\ntwo three four", 4 * 9 + 2, {"one", "two three", "four"}},
        {"a soft hyphen at the break",
         "a wonder\xC2\xAD"
         "ful day",
         4 * 9 + 2,
         {"a wonder\xC2\xAD", "ful day"}},
        {"a soft hyphen after the break",
         "a wonder\xC2\xAD"
         "ful day",
         4 * 7 + 2,
         {"a", "wonder\xC2\xAD", "ful day"}},
        {"escaped characters at the break", "a \\<b> c", 4 * 5 + 2, {"a <b>", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = Make(c.text, c.width);
        EXPECT_EQ(DrawnLineTexts(*g), c.lines);
        EXPECT_EQ(DrawnWords(*g), TextWords(g->GetChars()));
        EXPECT_EQ(testing_text::WrapFault(*g), "");
    }
}

// A word carried to the next line keeps the style it has where the text is not wrapped: a break
// goes back to the space or soft hyphen it breaks at with every style as it was there, the
// font levels closed and opened again since included. Each text is laid out at every width
// up to its whole line.
TEST_F(TextLayoutTest, ACarriedWordKeepsItsStyle) {
    const char* kTexts[] = {
        "<b>aaaa bbbb</b>cccc dddd",
        "<i>aaaa bbbb</i>cccc dddd",
        "<u>aaaa bbbb</u>cccc dddd",
        "<outline size='1' color='#ff0000'>aaaa bbbb</outline>cccc dddd",
        "<outline size='2' track='wide'>aaaa bbbb</outline>cccc dddd",
        "<a id='door' color='#00ff00'>aaaa bbbb</a>cccc dddd",
        "<a id='door'>go to</a><a id='well'>the well</a> now",
        "<font size='30'>aaaa bbbb</font><font size='10'>cccc",
        "<font color='#ff0000'>aaaa bbbb</font><font color='#0000ff'>cccc dddd",
        "<font size='20'><font color='#ff0000'>aaaa bbbb</font>cc</font>"
        "<font size='6'><font size='8'>dddd eeee</font></font>",
        "<b>aaaa <i>bbbb</i></b>cccc <u>dd</u>",
        "<b>aaaa </b>bbbb<b> cccc</b>",
        "<b>aaa\xC2\xAD"
        "bbbb</b>cccc",
        "<font size='20'>aa\xC2\xAD"
        "bb</font><font size='6'>cc dd",
        "<a id='x'>won\xC2\xAD"
        "der</a><u>ful</u> day",
        "aaaa <b>\\<bb</b> \\ cc<i>dd</i>",
        // Characters the fixture font lacks: the default font draws the e acute; the ideograph
        // no font has takes no room in whichever font its run has.
        "aaaa \xE4\xB8\x80"
        "b\xC3\xA9"
        "b cc",
    };
    for (const char* text : kTexts) {
        auto unwrapped = Make(text, 1000, kTextNoWrap);
        int widest = 0;  // past it, nothing wraps
        for (const auto& line : unwrapped->GetLines())
            widest = std::max(widest, line->runs.back().endX + 2);
        std::string fault;
        int width = 0;
        while (fault.empty() && ++width <= widest) {
            auto g = Make(text, width);
            fault = testing_text::StyleFault(*g, *unwrapped) + testing_text::WrapFault(*g);
        }
        EXPECT_EQ(fault, "") << text << " at " << width << " pixels";
    }

    // The carried word in the two texts that showed the fault: bold, and in the first font. A
    // character is 12 pixels at size 30: "aaaa bbbb" fills 110 pixels, and the line breaks at
    // the first "c", after the tags that close and open the font.
    auto bold = Make("<b>aaaa bbbb</b>cccc dddd", 4 * 12 + 2);
    ASSERT_EQ(DrawnLineTexts(*bold), (std::vector<std::string>{"aaaa", "bbbbcccc", "dddd"}));
    EXPECT_TRUE(bold->GetLines()[1]->runs.front().bold);
    auto sized = Make("<font size='30'>aaaa bbbb</font><font size='10'>cccc", 110);
    ASSERT_EQ(DrawnLineTexts(*sized), (std::vector<std::string>{"aaaa", "bbbbcccc"}));
    EXPECT_EQ(sized->GetLines()[1]->runs.front().size, 30);
}

// The story page's letter, in the game's font, size and box, and at every other width a page
// could give it.
TEST_F(TextLayoutTest, TheLetterKeepsEveryWordInTheGamesFont) {
    const char* kFont = "fonts/gill_sans_std.mvec";
    std::ifstream in(std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets" /
                         "fonts" / "gill_sans_std.mvec",
                     std::ios::binary);
    const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    ASSERT_FALSE(font.empty());
    RegisterMemoryFile(kFont, font.data(), font.size());
    // The string table's text with its line feed made a tag, as the page shows it.
    const char* kLetter =
        "<b>Dear Ada,</b><br>the key you are looking for was never in the house. Ask the well, "
        "and <i>listen</i> before you answer.";
    auto make = [&](int width) {
        return std::unique_ptr<TTextGraphic>(
            TTextGraphic::Create(kLetter, width, 300, 0, kFont, 24, kWhite));
    };
    const std::vector<std::string> page = {"Dear Ada,", "the key you are looking for was never in",
                                           "the house. Ask the well, and listen before",
                                           "you answer."};
    EXPECT_EQ(DrawnLineTexts(*make(380)), page);
    const std::vector<std::string> words = TextWords(DecodeTextChars(kLetter));
    for (int width = 150; width <= 700; ++width) {
        SCOPED_TRACE(width);
        auto g = make(width);
        EXPECT_EQ(DrawnWords(*g), words);
        EXPECT_EQ(testing_text::WrapFault(*g), "");
    }
}

// Random texts of words, spaces, tags, soft hyphens, escapes, newlines and characters no font
// has, laid out in random boxes and sizes: nothing but the spaces at breaks goes missing or
// shows twice. The seed is fixed, so a failure comes back on every run.
TEST_F(TextLayoutTest, RandomTextsLoseAndDoubleNothing) {
    const char* kPieces[] = {" ",
                             " ",
                             " ",
                             "  ",
                             "<b>",
                             "</b>",
                             "<i>",
                             "</i>",
                             "<u>",
                             "</u>",
                             "<font size='20'>",
                             "<font size='6'>",
                             "</font>",
                             "<a id='x'>",
                             "</a>",
                             "<br>",
                             "<br pad='2'>",
                             "</p>",
                             "<center>",
                             "</center>",
                             "<right>",
                             "</right>",
                             "<tab pos='12'>",
                             "<cursor>",
                             "<outline size='1' track='wide'>",
                             "</outline>",
                             "\n",
                             "\xC2\xAD",
                             "\\<",
                             "\\ ",
                             "\\",
                             "<",
                             "\xE4\xB8\x80",
                             "<font face='fonts/none.mvec'>",
                             "<unknown>"};
    const int kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
    std::mt19937 random(20261215);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int parts = 1 + static_cast<int>(random() % 16);
        for (int p = 0; p < parts; ++p) {
            if (random() % 3 == 0) {
                text += kPieces[random() % kPieceCount];
            } else {
                const int letters = 1 + static_cast<int>(random() % 9);
                for (int k = 0; k < letters; ++k)
                    text += static_cast<char>('a' + random() % 26);
            }
        }
        const int width = 1 + static_cast<int>(random() % 120);
        const int size = 4 + static_cast<int>(random() % 24);
        auto g = Make(text.c_str(), width, 0, size);
        const std::string fault = testing_text::WrapFault(*g);
        ASSERT_EQ(fault, "") << "text \"" << text << "\", width " << width << ", size " << size;
    }
}

}  // namespace
}  // namespace KS50
