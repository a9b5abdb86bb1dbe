// The diary device over a description of its own: the button column's targets and magnet, the
// choice of an application (again, none, one past the last), a pending message shown once, the
// game underneath paused with its music playing on, and children the script left out.
#include "game/windows/win_ipad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/time/app_time.h"
#include "core/window/text_control.h"
#include "game/flow/board_links.h"
#include "game/flow/game_board.h"
#include "game/flow/game_vars.h"
#include "game/flow/profiles.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/windows/win_game.h"
#include "game/windows/win_ipad_app.h"
#include "tests/game/windows/dialog_world.h"

namespace {

// The scripts name this type, and the fixture registers it as win_ipad_app itself, so the
// applications in these tests are plain ones without pages of their own.
constexpr const char* kAppType = "test_ipad_app";
// Most numbers expected below follow from these: buttons stand 60 apart around y = 300, an open
// application takes a gap of 200, and a button covers force times frame time, 2 * 0.1, of its
// remaining way in a frame. No magnet is given, so the diary has to fall back on its default.
constexpr const char* kSettings =
    "ipad = { app_height = 200, button_height = 60, center_y = 300, button_force = 2,\n"
    "         app_alpha_time = 1 }\n";

// The device with every child it looks for; `leave_out` names children not to make.
std::string Description(const std::vector<std::string>& leave_out = {}) {
    auto wanted = [&leave_out](const std::string& name) {
        for (const std::string& left : leave_out) {
            if (left == name) {
                return false;
            }
        }
        return true;
    };
    std::string text = "win_ipad{ name = 'ipad_window', w = 1024, h = 768,\n";
    if (wanted("ipad_ipad")) {
        text += "  Bitmap{ name = 'ipad_ipad', x = 100, y = 50, w = 800, h = 600 },\n";
    }
    const char* buttons[] = {"ipad_progress", "ipad_places", "ipad_glyphex"};
    for (const char* button : buttons) {
        if (wanted(button)) {
            // All three buttons start at y = 280, which is none of the column's resting places, so
            // each of them has some way to glide.
            text += std::string("  Window{ name = '") + button +
                    "', x = 20, y = 280, w = 100, h = 50 },\n";
        }
    }
    for (const char* app : {"ipad_app1", "ipad_app2", "ipad_app3"}) {
        if (wanted(app)) {
            text += std::string("  test_ipad_app{ name = '") + app +
                    "', x = 200, y = 100, w = 400, h = 300 },\n";
        }
    }
    // The message and the instructions are made whatever `leave_out` says; naming them there has
    // no effect.
    text +=
        "  Text{ name = 'ipad_message', x = 200, y = 300, w = 400, h = 40 },\n"
        "  Window{ name = 'ipad_instructions', x = 200, y = 700, w = 400, h = 30 },\n"
        "}()\n";
    return text;
}

struct Diary : ::testing::Test, dialog_test::DialogWorld {
    Diary() {
        // The type has to be known before a script that names it runs, so it is registered here
        // and not in OpenDiary.
        scripted.manager.RegisterWindowType(kAppType, win_ipad_app::ClassId());
        game_log_console_set(
            [this](const KS50::TString& line, int) { log.push_back(line.CStr()); });
        game_vars::get().clear();
    }
    ~Diary() override {
        // The windows go first, while the log sink is still in place. The sink holds `this`, so it
        // must be taken away before the fixture's members are destroyed.
        scripted.manager.Shutdown();
        game_log_console_set(nullptr);
        game_vars::get().clear();
    }
    // The settings are put in front of the description because the script runs from the top: the
    // ipad table has to exist by the time the window is made.
    win_ipad* OpenDiary(const std::string& description = Description()) {
        diary = Open<win_ipad>(kSettings + description, "ipad_window");
        return diary;
    }
    // Applications count from 1 here, as in select_app. The list is not checked for length, so
    // with one application left out only 1 and 2 may be asked for.
    bool AppShown(int n) { return diary->apps()[n - 1]->HasFlags(KS50::kWindowVisible); }
    std::vector<float> Targets() {
        std::vector<float> out;
        for (int a = 1; a <= 3; ++a) {
            out.push_back(diary->button_target(a));
        }
        return out;
    }

    // Set by each OpenDiary and not cleared by Close, so after closing it must not be used until
    // the next opening.
    win_ipad* diary = nullptr;
    std::vector<std::string> log;
};

TEST_F(Diary, OpeningHidesEveryApplicationAndKeepsTheLaidOutButtons) {
    ASSERT_NE(OpenDiary(), nullptr);
    ASSERT_EQ(diary->buttons().size(), 3u);
    ASSERT_EQ(diary->apps().size(), 3u);
    EXPECT_EQ(diary->selected_app(), 0);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(AppShown(n)) << n;
    }
    // Opening does not put the buttons on their targets; they stay as laid out until buttons_move
    // brings them there.
    for (const auto& [x, y] : diary->button_positions()) {
        EXPECT_FLOAT_EQ(x, 20);
        EXPECT_FLOAT_EQ(y, 280);
    }
    EXPECT_FALSE(Shown(diary, "ipad_message"));
    EXPECT_TRUE(Shown(diary, "ipad_progress"));
    EXPECT_TRUE(Shown(diary, "ipad_instructions"));
    EXPECT_EQ(diary->button_magnet, win_ipad::kDefaultMagnet);
}

TEST_F(Diary, TheColumnIsCentredWithTheGapBelowTheChosenButton) {
    // With nothing chosen the column is 3 * 60 high and starts at 300 - 90 = 210. With a choice
    // the gap counts as well: 300 - (180 + 200) / 2 = 110, and buttons after the chosen one stand
    // 200 lower, so choosing 1 puts the second at 110 + 60 + 200 = 370. For 3 and 5 no button
    // follows the gap, so only the raised start shows.
    struct target_case {
        int chosen;
        std::vector<float> targets;
    };
    // An application past the last button raises the column by half the gap.
    const target_case cases[] = {
        {0, {210, 270, 330}}, {1, {110, 370, 430}}, {2, {110, 170, 430}},
        {3, {110, 170, 230}}, {5, {110, 170, 230}},
    };
    ASSERT_NE(OpenDiary(), nullptr);
    for (const target_case& c : cases) {
        diary->select_app(c.chosen);
        EXPECT_EQ(Targets(), c.targets) << c.chosen;
    }
}

TEST_F(Diary, AButtonWithinTheMagnetSnapsAndOneFurtherGlides) {
    struct magnet_case {
        float offset;  // from the target
        float force;
        float expected;  // from the target, after one frame of 0.1 s
    };
    // Offsets 3 and 4 lie on either side of the magnet's edge. Gliding from 3 would leave 3 - 3 *
    // 0.2 = 2.4, so the expected 0 can only come from the snap.
    const magnet_case cases[] = {
        {3, 2, 0},                     // within the magnet: onto the target
        {-3, 2, 0},     {4, 2, 3.2f},  // 4 - 4 * 2 * 0.1
        {-4, 2, -3.2f}, {10, 0, 10},   // no force: never moves
    };
    ASSERT_NE(OpenDiary(), nullptr);
    KS50::TWindow* button = diary->buttons()[0];
    const float target = diary->button_target(1);  // 210
    for (const magnet_case& c : cases) {
        SCOPED_TRACE(c.offset);
        button->SetPosition(20, static_cast<int>(target + c.offset));
        // The glide works on the diary's own fractional positions, not on the window's whole
        // pixels. Moving the window alone would not tell it of the new start.
        diary->positions_record();
        diary->button_force = c.force;
        game_frame_time_set(0.1f);
        diary->buttons_move();
        EXPECT_NEAR(diary->button_positions()[0].second, target + c.expected, 1e-4);
        // The window gets the position cut to whole pixels, not rounded: 206.8 puts it at 206,
        // while the diary keeps the 206.8 for the next frame.
        EXPECT_EQ(button->GetRect().top, static_cast<int>(target + c.expected));
        EXPECT_EQ(button->GetRect().left, 20);
    }
}

TEST_F(Diary, LongFramesLandAButtonOnItsTargetNeverPastIt) {
    ASSERT_NE(OpenDiary(), nullptr);
    KS50::TWindow* button = diary->buttons()[0];
    const float target = diary->button_target(1);
    button->SetPosition(20, static_cast<int>(target + 100));
    diary->positions_record();
    diary->button_force = 8;
    // The demo's force, and the longest frame the game counts (0.3 s, a busy machine): force
    // times frame time is 2.4, which would throw the button 140 px past its target, then
    // further back each frame, until its place overflowed.
    for (int frame = 0; frame < 60; ++frame) {
        game_frame_time_set(0.3f);
        diary->buttons_move();
        // Checked inside the loop, so the first frame must already land the button and the other
        // 59 must hold it there.
        ASSERT_NEAR(diary->button_positions()[0].second, target, 1e-4) << "frame " << frame;
    }
    EXPECT_EQ(button->GetRect().top, static_cast<int>(target));
}

TEST_F(Diary, TheButtonsGlideIntoTheCentredColumnFrameByFrame) {
    ASSERT_NE(OpenDiary(), nullptr);
    // Each frame leaves 0.8 of the distance. The first button has the longest way, 70 pixels, and
    // is about 2.5 away after 15 frames, near enough to snap, so 100 frames are ample for all
    // three.
    for (int frame = 0; frame < 100; ++frame) {
        game_frame_time_set(0.1f);
        diary->buttons_move();
    }
    std::vector<int> tops;
    for (KS50::TWindow* button : diary->buttons()) {
        tops.push_back(button->GetRect().top);
    }
    EXPECT_EQ(tops, (std::vector<int>{210, 270, 330}));
}

TEST_F(Diary, ChoosingTheOpenApplicationAgainDoesNothing) {
    ASSERT_NE(OpenDiary(), nullptr);
    Lua("select_app(2)");
    EXPECT_EQ(diary->selected_app(), 2);
    EXPECT_TRUE(AppShown(2));
    const win_ipad_app* app = diary->apps()[1];
    // The comparison below means something only while a fade is under way. Part of its second has
    // to be used up first, or a restarted fade would look the same as one left alone.
    ASSERT_TRUE(app->fade_get().running());
    game_frame_time_set(0.25f);
    diary->apps()[1]->Draw();
    const float left = app->fade_get().remaining;
    Lua("select_app(2)");  // the fade is not started again
    EXPECT_FLOAT_EQ(app->fade_get().remaining, left);
    EXPECT_TRUE(AppShown(2));
}

TEST_F(Diary, NoneOrAnApplicationPastTheLastHidesThemAll) {
    for (int n : {0, 5, -1}) {
        SCOPED_TRACE(n);
        ASSERT_NE(OpenDiary(), nullptr);
        diary->select_app(3);
        ASSERT_TRUE(AppShown(3));
        diary->select_app(n);
        // The number is kept as given, even 5 or -1, and not turned into 0, so selected_app() must
        // be checked against the list before it serves as an index.
        EXPECT_EQ(diary->selected_app(), n);
        for (int app = 1; app <= 3; ++app) {
            EXPECT_FALSE(AppShown(app)) << app;
            // Hiding takes effect at once: the alpha is 0 without a frame having been drawn, so
            // there is no fade out.
            EXPECT_FLOAT_EQ(diary->apps()[app - 1]->alpha_get(), 0) << app;
        }
        Close();
    }
}

TEST_F(Diary, APendingMessageIsShownOnceInPlaceOfTheButtons) {
    // Set before opening, because the diary looks for a pending message while it opens.
    game_vars::get().incoming_message = "diary_message_first";
    ASSERT_NE(OpenDiary(), nullptr);
    for (const char* button : {"ipad_progress", "ipad_places", "ipad_glyphex"}) {
        EXPECT_FALSE(Shown(diary, button)) << button;
    }
    EXPECT_FALSE(Shown(diary, "ipad_instructions"));
    EXPECT_TRUE(Shown(diary, "ipad_message"));
    auto* text = static_cast<KS50::TText*>(diary->FindChild("ipad_message", -1));
    EXPECT_STREQ(text->GetText().CStr(), "diary_message_first");  // no string table: the id
    // Showing the message empties the variable, and this is why the second opening below brings
    // the buttons back.
    EXPECT_TRUE(game_vars::get().incoming_message.IsEmpty());
    EXPECT_TRUE(diary->blink().running());
    Close();

    ASSERT_NE(OpenDiary(), nullptr);
    EXPECT_TRUE(Shown(diary, "ipad_progress"));
    EXPECT_TRUE(Shown(diary, "ipad_instructions"));
    EXPECT_FALSE(Shown(diary, "ipad_message"));
    EXPECT_FALSE(diary->blink().running());
}

TEST_F(Diary, ChildrenLeftOutAreLoggedWithTheScriptAndLeftOutOfTheLists) {
    // One child of each kind is missing: a button, an application and the device's picture.
    ASSERT_NE(OpenDiary(Description({"ipad_places", "ipad_app3", "ipad_ipad"})), nullptr);
    EXPECT_EQ(diary->buttons().size(), 2u);
    EXPECT_EQ(diary->apps().size(), 2u);
    for (const char* name : {"ipad_places", "ipad_app3", "ipad_ipad"}) {
        bool logged = false;
        for (const std::string& line : log) {
            // The child's name and the script's path must stand in the same line, so that a log
            // entry alone tells which script to mend.
            logged = logged || (line.find(name) != std::string::npos &&
                                line.find("windows/dialog") != std::string::npos);
        }
        EXPECT_TRUE(logged) << name;
    }
    diary->select_app(3);  // no third application: all hidden
    EXPECT_FALSE(AppShown(1));
    EXPECT_FALSE(AppShown(2));
    // The second button is the glyphex one now; it moves and draws without the missing ones.
    game_frame_time_set(0.1f);
    // Nothing is compared after these calls; the test only asks that drawing gets through with the
    // picture and the other children missing.
    diary->Draw();
    diary->PostDraw();
}

TEST_F(Diary, ClosingTakesTheScriptsFunctionBack) {
    ASSERT_NE(OpenDiary(), nullptr);
    // Checked while the diary is open too, since otherwise the second check would also pass if the
    // function had never been set.
    EXPECT_EQ(Lua("result = select_app ~= nil and 1 or 0"), 1);
    Close();
    EXPECT_EQ(Lua("result = select_app == nil and 1 or 0"), 1);
}

constexpr const char* kGame =
    "win_game{ name = 'game_window', x = 0, y = 0, w = 1024, h = 768,\n"
    "  Window{ name = 'inventory', x = 100, y = 668, w = 824, h = 100 },\n"
    "  Window{ name = 'gaming_area', x = 0, y = 0, w = 1024, h = 668 },\n"
    "  Window{ name = 'game_pause', x = 980, y = 10, w = 40, h = 40 } }()\n";

// The clock counts milliseconds and moves only when a test adds to it. Its value outlives the
// test, so only differences between readings matter.
int& Clock() {
    static int now = 1000;
    return now;
}
int Now() {
    return Clock();
}

TEST_F(Diary, TheGameUnderneathIsPausedWithItsSoundsPlayingOn) {
    // The test clock is put in before either window opens, so that no window measures a step from
    // the real time to this one.
    const KS50::TAppTimeSource previous = KS50::SetAppTimeSource(&Now);
    win_game_links_install();
    auto* game = Open<win_game>(kGame, "game_window");
    ASSERT_NE(game, nullptr);
    game_board* board = game->board_get();
    ASSERT_NE(OpenDiary(), nullptr);
    EXPECT_EQ(diary->game_window(), game);
    EXPECT_EQ(board->pause_count, 1);
    EXPECT_FALSE(board->pause_sounds);
    EXPECT_TRUE(game->paused());
    // The paused game draws first and publishes no time; the column still glides by the
    // diary's own 0.1 s: 280 + (210 - 280) * 2 * 0.1.
    Clock() += 100;
    game->Draw();
    diary->Draw();
    EXPECT_EQ(diary->buttons()[0]->GetRect().top, 266);
    KS50::SetAppTimeSource(previous);
    // Only the diary on top is closed. The game stays open, so `board` is still valid for the
    // checks that its pause was taken back.
    Close();
    EXPECT_EQ(board->pause_count, 0);
    EXPECT_FALSE(game->paused());
    // The game window is destroyed before the links, settings and profiles are cleared, which are
    // shared by the whole program and would otherwise reach later tests. The fixture's destructor
    // calls Shutdown a second time.
    scripted.manager.Shutdown();
    board_window_links::set(nullptr);
    KS50::TSettings::Clear();
    profiles::clear();
}

}  // namespace
