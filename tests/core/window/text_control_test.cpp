/*
 * Drives the text control from the outside: each test runs a window description through the dialog
 * fixture, finds the built control by name, and checks what it shows, the graphic behind it, what
 * it posts and what it logs. Where a test walks through a table of cases, the same window name
 * serves each round, so the control is destroyed and the pending destroys are flushed before the
 * next is built. The link tests find their mouse points by searching the laid-out text, so they
 * don't depend on font metrics.
 */
#include "core/window/text_control.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/string_table.h"
#include "core/text/text_graphic.h"
#include "core/window/button.h"
#include "tests/core/window/controls_fixture.h"

namespace KS50 {
namespace {

using test::TControlDialog;

// The first point of the first line whose link is `id` ("" for plain text or nothing), or
// (-1, -1).
TPoint PointOnLink(TText* text, const char* id) {
    // Neither the graphic nor its first line is checked, so the control needs a size and some text
    // before this is called.
    TTextGraphic* graphic = text->GetGraphic();
    // Half the height of the first line keeps the scan inside the letters' row; a link that only
    // appears on a later line is not found.
    const int y = graphic->GetLines().front()->height / 2;
    for (int x = 0; x < text->GetWidth(); ++x) {
        if (graphic->GetLinkAt(x, y) == id) {
            return TPoint{x, y};
        }
    }
    return TPoint{-1, -1};
}

// With translation on, GREETING is looked up and shown as "Hello there", while a leading '#' is
// dropped and the rest shown without a lookup. Text that has no entry, such as 12.50, stays as it
// is. With translation off, the label is shown untouched, '#' included.
TEST(TextControl, LabelsAreTranslatedOnlyWhileTheScriptTranslates) {
    TControlDialog dialog;
    TStringTable strings;
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>"
        "<Row><Cell><Data>GREETING</Data></Cell><Cell><Data>Hello there</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>\n";
    // In each row the first cell is the key and the second the text shown for it.
    ASSERT_TRUE(strings.ParseMemory(xml.data(), xml.size(), "strings.xml"));
    dialog.platform.strings = &strings;
    struct Case {
        bool translate;
        const char* label;
        const char* shown;
    } cases[] = {
        {true, "GREETING", "Hello there"}, {true, "#GREETING", "GREETING"},
        {true, "12.50", "12.50"},          {true, "", ""},
        {false, "GREETING", "GREETING"},   {false, "#GREETING", "#GREETING"},
    };
    for (const Case& c : cases) {
        // Set before the description runs, so that the control is built under the case's setting.
        dialog.manager.SetScriptFlag(c.translate);
        dialog.Run(std::string("Text{ name = 'label', w = 300, h = 40, label = '") + c.label +
                   "' }()");
        auto* text = dialog.Find<TText>("label");
        ASSERT_NE(CastToText(text), nullptr);
        EXPECT_EQ(text->GetText(), c.shown) << c.label;
        dialog.Run("DestroyWindow('label')");
        // DestroyWindow leaves the control pending; the flush finishes it, so the next round's
        // lookup by the same name meets only the new control.
        dialog.manager.FlushPendingDestroys();
    }
}

// A missing font and an empty one both give the default name, size 16 and colour (0, 1, 0, 1). A
// size of 0 becomes 12, a fraction is cut off (20.7 gives 20), and a colour of three components
// gets 1 as its fourth.
TEST(TextControl, FontComesFromTheDescriptionOrTheDefaults) {
    TControlDialog dialog;
    struct Case {
        const char* font;
        const char* name;
        int size;
        TColor colour;
    } cases[] = {
        {"nil", "__DEFAULT", 16, TColor(0, 1, 0, 1)},
        {"{}", "__DEFAULT", 16, TColor(0, 1, 0, 1)},
        {"{ '__DEFAULT', 0 }", "__DEFAULT", 12, TColor(0, 1, 0, 1)},
        {"{ 'fonts/none.mvec', 20.7, { 1, 0, 0 } }", "fonts/none.mvec", 20, TColor(1, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        dialog.Run(std::string("Text{ name = 'label', w = 300, h = 40, label = 'x', font = ") +
                   c.font + " }()");
        TTextGraphic* graphic = dialog.Find<TText>("label")->GetGraphic();
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->GetFontName(), c.name) << c.font;
        EXPECT_EQ(graphic->GetFontSize(), c.size) << c.font;
        EXPECT_EQ(graphic->GetColor(), c.colour) << c.font;
        dialog.Run("DestroyWindow('label')");
        dialog.manager.FlushPendingDestroys();
    }
}

TEST(TextControl, TheSameTextAgainNeitherRedrawsNorLaysOut) {
    TControlDialog dialog;
    dialog.Run("Text{ name = 'label', w = 300, h = 40 }()");
    auto* text = dialog.Find<TText>("label");
    // Drawing clears the redraw request left by building the control; otherwise the checks below
    // could not tell who asked for one.
    dialog.manager.Draw();
    ASSERT_FALSE(dialog.manager.IsRedrawNeeded());
    text->SetText("first");  // nothing shown before: nothing to wipe
    EXPECT_FALSE(dialog.manager.IsRedrawNeeded());
    // The line's address stands for the layout: it must be the same object after the second, equal
    // SetText.
    const TTextLine* line = text->GetGraphic()->GetLines().front().get();
    text->SetText("first");
    EXPECT_EQ(text->GetGraphic()->GetLines().front().get(), line);
    EXPECT_FALSE(dialog.manager.IsRedrawNeeded());
    // Different text has to replace what is on show, so this time a redraw is requested.
    text->SetText("second");
    EXPECT_TRUE(dialog.manager.IsRedrawNeeded());
    EXPECT_EQ(text->GetText(), "second");
}

TEST(TextControl, AControlWithoutSizeShowsNothingAndSaysSo) {
    TControlDialog dialog;
    // No w or h is given, so the size is (0,0) and no graphic is made. The control still exists
    // and can be found, but its label is lost.
    dialog.Run("Text{ name = 'empty', label = 'lost' }()");
    auto* text = dialog.Find<TText>("empty");
    EXPECT_EQ(text->GetGraphic(), nullptr);
    // Setting text later doesn't make up for the missing graphic: the text still reads as empty
    // and a press is not taken.
    text->SetText("still lost");
    EXPECT_EQ(text->GetText(), "");
    EXPECT_FALSE(text->OnMouseDown(TPoint{1, 1}));
    EXPECT_NE(dialog.log.Text().find("ERROR: Attempting to create text window of size(0,0): "
                                     "named 'empty', label 'lost'"),
              std::string::npos);
}

TEST(TextControl, ALinkPressesItsButtonOnlyWhenReleasedOnTheSameLink) {
    TControlDialog dialog;
    // A link's id is the name of the window to press. Here 'ok' is a button, 'gone' names no
    // window, and 'links' is the text control itself, which is no button.
    dialog.Run(
        "Button{ name = 'ok', x = 0, y = 100, w = 50, h = 20 }()"
        "Text{ name = 'links', w = 600, h = 40, label = "
        "\"<a id='ok'>Press here</a> and <a id='gone'>there</a> or <a id='links'>self</a>\" }()");
    auto* text = dialog.Find<TText>("links");
    const TPoint ok = PointOnLink(text, "ok");
    const TPoint gone = PointOnLink(text, "gone");
    const TPoint self = PointOnLink(text, "links");
    // A negative x means the link was not found, and the mouse steps below would then prove
    // nothing.
    ASSERT_GE(ok.x, 0);
    ASSERT_GE(gone.x, 0);
    ASSERT_GE(self.x, 0);
    dialog.Listen();

    EXPECT_TRUE(text->OnMouseDown(ok));
    EXPECT_TRUE(text->OnMouseUp(gone));  // released elsewhere: nothing runs, the press ends
    // The release on the other link already ended the press, so this one has nothing to finish and
    // is not handled.
    EXPECT_FALSE(text->OnMouseUp(ok));
    EXPECT_EQ(dialog.Heard(), "");

    EXPECT_TRUE(text->OnMouseDown(ok));
    EXPECT_TRUE(text->OnMouseUp(ok));
    // Reading the messages also empties them, so each check covers only the steps since the one
    // before.
    EXPECT_EQ(dialog.Heard(), "3 ok");

    // Both links are pressed and released properly, yet neither leads to a button: each logs its
    // own error and posts nothing.
    text->OnMouseDown(gone);
    text->OnMouseUp(gone);
    text->OnMouseDown(self);
    text->OnMouseUp(self);
    EXPECT_EQ(dialog.Heard(), "");
    const std::string log = dialog.log.Text();
    EXPECT_NE(log.find("ERROR: Command window gone not found"), std::string::npos);
    EXPECT_NE(log.find("ERROR: Command window links not a derived class of TButton"),
              std::string::npos);
}

// Sizes no layout can take: NaN gives the default size, others are held to the largest size
// the markup allows or to 0, which reads as "small".
TEST(TextControl, FontSizesNoLayoutCanTakeAreRefusedOrHeld) {
    TControlDialog dialog;
    // The script works out the sizes: 0/0 is NaN, 1/0 and -1/0 are the infinities. Whatever ends
    // at 0 becomes 12, just as a plain size of 0 does, so -1e10 gives 12 while 5000 is held to
    // 4096.
    struct Case {
        const char* size;
        int kept;
    } cases[] = {
        {"0/0", 16}, {"1/0", 4096}, {"-1/0", 12}, {"1e10", 4096}, {"-1e10", 12}, {"5000", 4096},
    };
    for (const Case& c : cases) {
        dialog.Run(std::string("Text{ name = 'label', w = 300, h = 40, label = 'x', font = "
                               "{ '__DEFAULT', ") +
                   c.size + " }, rotation = 0/0 }()");
        TTextGraphic* graphic = dialog.Find<TText>("label")->GetGraphic();
        ASSERT_NE(graphic, nullptr) << c.size;
        EXPECT_EQ(graphic->GetFontSize(), c.kept) << c.size;
        // Cosine 1 and sine 0 are those of angle 0.
        EXPECT_EQ(graphic->GetRotationCos(), 1) << c.size;  // a NaN rotation turns nothing
        EXPECT_EQ(graphic->GetRotationSin(), 0) << c.size;
        dialog.Run("DestroyWindow('label')");
        dialog.manager.FlushPendingDestroys();
    }
}

}  // namespace
}  // namespace KS50
