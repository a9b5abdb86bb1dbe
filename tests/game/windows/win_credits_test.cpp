// The credits roll from its description and text file: the line markup of bracketed parts,
// the empty lines that start the roll below the window, the version line, the endless scroll
// back at its start after one period (across a wrap of the millisecond clock too), and a
// period or font size that is not positive, which leaves the text standing.
#include "game/windows/win_credits.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings.h"
#include "core/text/text_graphic.h"
#include "core/window/text_control.h"
#include "tests/core/script/log_capture.h"
#include "tests/game/windows/dialog_world.h"

namespace {

using KS50::TString;

struct Credits : ::testing::Test, dialog_test::DialogWorld {
    Credits() { assets.Write("credits.txt", "  [Made with]  \r\nLua 5.1\r\n\r\nSDL2\n"); }
    ~Credits() override {
        scripted.manager.Shutdown();
        KS50::TSettings::Clear();
    }
    win_credits* OpenCredits(const std::string& style) {
        return Open<win_credits>(
            "win_credits{ name = 'credits', w = 800, h = 600,\n"
            "  file = 'credits.txt', " +
                style + " }()\n",
            "credits");
    }
    static std::string Laid(win_credits* credits) {
        return credits->text_get().graphic_get()->GetText().CStr();
    }
};

TEST(CreditsMarkup, BracketsBecomeFontTagsOfTheHeaderColourAndTheEndsAreTrimmed) {
    const TString red = win_credits::colour_text(KS50::TColor(1, 0, 0, 1));
    EXPECT_STREQ(red.CStr(), "ff0000ff");
    EXPECT_STREQ(win_credits::colour_text(KS50::TColor(0, 0.5f, 1, 0.25f)).CStr(), "007fff3f");
    struct line_case {
        const char* line;
        const char* laid;
    } cases[] = {
        {"  [Title]  ", "<font color='ff0000ff'>Title</font>\n"},
        {"\t Name [and] more\t\r\n", "Name <font color='ff0000ff'>and</font> more\n"},
        {"", "\n"},
        {" \t \n", "\n"},
        // An unmatched bracket is copied as its tag all the same; the text layout copes.
        {"a]b[", "a</font>b<font color='ff0000ff'>\n"},
        {"<b>bold</b>", "<b>bold</b>\n"},
    };
    for (const line_case& c : cases) {
        EXPECT_STREQ(win_credits::text_markup(c.line, red).CStr(), c.laid) << c.line;
    }
}

TEST_F(Credits, TheRollStartsAWindowHeightDownAndHoldsTheFileTwice) {
    win_credits* credits = OpenCredits("time = 20000, fontsize = 20, headercolor = { 1, 0, 0, 1 }");
    ASSERT_NE(credits, nullptr);
    const std::string body = "<font color='ff0000ff'>Made with</font>\nLua 5.1\n\nSDL2\n";
    // 600 pixels at size 20: one newline, then one for each of 0 .. 30.
    const std::string once = std::string(32, '\n') + body;
    EXPECT_EQ(Laid(credits), once + once);
    EXPECT_EQ(credits->header_colour_text(), "ff0000ff");
    // One copy's height: half of what the two cover.
    const KS50::TRect extents = credits->text_get().extents_get();
    EXPECT_GT(credits->scroll_length_get(), 0);
    EXPECT_FLOAT_EQ(credits->scroll_length_get(), (extents.bottom - extents.top) / 2.0f);
}

TEST_F(Credits, AfterOnePeriodTheRollIsBackAtItsStart) {
    win_credits* credits = OpenCredits("time = 8000, fontsize = 20");
    ASSERT_NE(credits, nullptr);
    const float copy_lines = credits->scroll_length_get() / 20;
    // Started just before the millisecond clock wraps: the period still holds across it.
    const unsigned start = 0xFFFFF000u;
    EXPECT_FLOAT_EQ(credits->scroll_lines_at(start), 0);
    EXPECT_NEAR(credits->scroll_lines_at(start + 2000), copy_lines / 4, 1e-3);
    EXPECT_NEAR(credits->scroll_lines_at(start + 7999), copy_lines * 7999 / 8000, 1e-3);
    EXPECT_FLOAT_EQ(credits->scroll_lines_at(start + 8000), 0);
    EXPECT_NEAR(credits->scroll_lines_at(start + 8000 + 4000), copy_lines / 2, 1e-3);
}

TEST_F(Credits, APeriodOrFontSizeThatIsNotPositiveIsLoggedAndTheTextStands) {
    for (const char* style : {"fontsize = 20", "time = 0, fontsize = 20",
                              "time = 5000, fontsize = 0", "time = -5, fontsize = -3"}) {
        KS50::test::TLogCapture log;
        win_credits* credits = OpenCredits(style);
        ASSERT_NE(credits, nullptr) << style;
        EXPECT_FALSE(credits->scrolling()) << style;
        EXPECT_NE(log.Text().find("must be positive"), std::string::npos) << style;
        for (unsigned now : {1000u, 3500u, 99999u}) {
            EXPECT_EQ(credits->scroll_lines_at(now), 0) << style;
        }
        // The text is there all the same, laid out at a size it can take.
        EXPECT_NE(Laid(credits).find("Made with"), std::string::npos) << style;
        EXPECT_GT(credits->text_get().graphic_get()->GetFontSize(), 0) << style;
        Close();
    }
}

TEST_F(Credits, TheVersionLineShowsTheSettingsVersionAndIsOptional) {
    KS50::TSettings::Set("version", "1.2.3-demo");
    auto* credits = Open<win_credits>(
        "Text{ name = 'credits_version', w = 100, h = 20 }()\n"
        "win_credits{ name = 'credits', w = 800, h = 600, time = 1000, fontsize = 20,\n"
        "  file = 'credits.txt' }()\n",
        "credits");
    ASSERT_NE(credits, nullptr);
    auto* version =
        static_cast<KS50::TText*>(scripted.manager.GetTopModal()->FindChild("credits_version", -1));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->GetText().CStr(), "1.2.3-demo");
    Close();
    EXPECT_NE(OpenCredits("time = 1000"), nullptr);
}

TEST_F(Credits, AMissingFileLeavesTheEmptyLinesOnly) {
    KS50::test::TLogCapture log;
    win_credits* credits = Open<win_credits>(
        "win_credits{ name = 'credits', w = 100, h = 40, time = 1000,\n"
        "  fontsize = 20, file = 'nowhere.txt' }()\n",
        "credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(Laid(credits), std::string(8, '\n'));
    EXPECT_NE(log.Text().find("nowhere.txt"), std::string::npos);
}

}  // namespace
