// Pause windows over a real game window: nested pauses resume play with the last, a running
// break sequence ends, a pause window outliving its game window, one opened from the menu, and
// the tutorial requester's curtain and sparkle on the board's point.
#include "game/windows/win_pause.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/script/script_faults.h"
#include "core/settings/settings.h"
#include "core/text/text_graphic.h"
#include "core/time/app_time.h"
#include "core/window/modal_window.h"
#include "game/flow/board_links.h"
#include "game/flow/game_board.h"
#include "game/flow/profiles.h"
#include "game/model/game_log.h"
#include "game/objects/obj_story.h"
#include "game/windows/win_game.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/support/window_press.h"
#include "tests/game/windows/dialog_world.h"

namespace {

constexpr const char* kGame =
    "win_game{ name = 'game_window', x = 0, y = 0, w = 1024, h = 768,\n"
    "  Window{ name = 'inventory', x = 100, y = 668, w = 824, h = 100 },\n"
    "  Window{ name = 'gaming_area', x = 0, y = 0, w = 1024, h = 668 },\n"
    "  Window{ name = 'game_pause', x = 980, y = 10, w = 40, h = 40 } }()\n";
constexpr const char* kPause = "win_pause{ name = 'pause_window', w = 400, h = 300 }()\n";

struct Pause : ::testing::Test, dialog_test::DialogWorld {
    Pause() {
        game_log_console_set([](const KS50::TString&, int) {});
        win_game_links_install();
        game = Open<win_game>(kGame, "game_window");
        board = game->board_get();
        game->Draw();
        board->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
        board->states.process_requests();
    }
    ~Pause() override {
        scripted.manager.Shutdown();
        board_window_links::set(nullptr);
        game_log_console_set(nullptr);
        KS50::TSettings::Clear();
        profiles::clear();
    }
    win_game* game = nullptr;
    game_board* board = nullptr;
};

TEST_F(Pause, NestedPauseWindowsResumePlayWithTheLast) {
    ASSERT_NE(board, nullptr);
    auto* first = Open<win_pause>(kPause, "pause_window");
    EXPECT_EQ(first->game_window(), game);
    EXPECT_TRUE(game->paused());
    Open<win_pause>(kPause, "pause_window");
    EXPECT_EQ(board->pause_count, 2);
    Close();
    EXPECT_EQ(board->pause_count, 1);
    EXPECT_TRUE(game->paused());
    Close();
    EXPECT_EQ(board->pause_count, 0);
    EXPECT_FALSE(game->paused());
}

TEST_F(Pause, OpeningDuringABreakEndsItAndLeavesTheBoardInPlay) {
    board->states.request_state(state_manager::kTopLevel, board::kStateBreak, false, 0);
    board->states.process_requests();
    ASSERT_TRUE(board->flags.in_break);
    Open<win_pause>(kPause, "pause_window");
    EXPECT_EQ(board->last_requested_state(), board::kStateGame);
    EXPECT_FALSE(board->flags.in_break);
    EXPECT_EQ(board->pause_count, 1);
    Close();
    EXPECT_EQ(board->pause_count, 0);
}

TEST_F(Pause, APauseWindowOutlivingItsGameWindowResumesNothing) {
    auto* pause = Open<win_pause>(kPause, "pause_window");
    game->GetParent()->OrphanChild(game);
    scripted.manager.SafeDestroyWindow(game);
    scripted.manager.FlushPendingDestroys();
    EXPECT_EQ(pause->game_window(), nullptr);
    Close();  // no board to resume, and nothing freed is reached
}

TEST_F(Pause, TheTutorialHintDarkensAroundTheBoardsPoint) {
    board->flags.tutorial_x = 300;
    board->flags.tutorial_y = 200;
    auto* hint =
        Open<win_req_tutorial>("win_req_tutorial{ name = 'hint', w = 300, h = 100 }()\n", "hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(board->pause_count, 1);
    EXPECT_FLOAT_EQ(hint->target_x, 300);
    EXPECT_FLOAT_EQ(hint->target_y, 200);
    EXPECT_TRUE(hint->curtain().is_visible());
    EXPECT_FLOAT_EQ(hint->curtain().x, 300);
    EXPECT_FLOAT_EQ(hint->curtain().y, 200);
    float x = 0;
    float y = 0;
    hint->sparkle().pos_get(x, y);
    EXPECT_FLOAT_EQ(x, 300);
    EXPECT_FLOAT_EQ(y, 200);
    Close();
    EXPECT_EQ(board->pause_count, 0);
}

TEST_F(Pause, TheBoardsRequesterHoldsTheGameUntilItCloses) {
    // The demo's own requester, as the board opens it.
    for (const char* file : {"windows/game/game_req.lua", "windows/dialogs/dialogs.lua"}) {
        std::ifstream in(std::filesystem::path(test_flow::assets_folder()) / file);
        assets.Write(file, std::string((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>()));
    }
    board->show_requester("req_body", "req_title", 0, 0);
    EXPECT_EQ(board->pause_count, 1);
    EXPECT_TRUE(game->paused());
    Close();
    EXPECT_EQ(board->pause_count, 0);
    EXPECT_FALSE(game->paused());
}

// A block refused anywhere in a script's call of `requester` (the dialog table made anew each
// time) raises the script's memory error or shows the requester, and leaves no handle of the
// state alive: the state's close at the end of the test stops the program at a leaked one.
TEST_F(Pause, ARequesterRefusedMemoryLeavesTheScriptAndTheGameWhole) {
    for (const char* file : {"windows/game/game_req.lua", "windows/dialogs/dialogs.lua"}) {
        std::ifstream in(std::filesystem::path(test_flow::assets_folder()) / file);
        assets.Write(file, std::string((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>()));
    }
    int texts_set = 0;
    KS50::TModalWindow* const game_modal = scripted.manager.GetTopModal();
    for (unsigned long refused = 1; refused <= 200; ++refused) {
        SCOPED_TRACE(refused);
        const int shown = board->requester.shown;
        KS50::RefuseScriptGrowthAt(refused);
        Lua("gDialogTable = nil requester('a body ' .. 1, 'a title ' .. 2, 0, 0)");
        KS50::RefuseScriptGrowthAt(0);
        // A requester whose file was refused a block takes its window away itself: the game's
        // window is on top again, and holds the game.
        if (board->requester.shown != shown && scripted.manager.GetTopModal() != game_modal) {
            texts_set += Lua("result = gDialogTable and gDialogTable.body == 'a body 1' and 1 "
                             "or 0") == 1;
            Close();
        }
        EXPECT_EQ(Lua("result = 7"), 7);
        EXPECT_EQ(board->pause_count, 0);
    }
    // Past the call's last block nothing is refused: the requester shows with its texts.
    EXPECT_GT(texts_set, 0);
}

// The Lua `requester` hands its answer to the requester's window, whose button runs it: the
// board's requester and its tutorial hint alike. The dialog table holds the answer only while
// the window is made, so a hint not shown (tutorials off) leaves nothing to a later requester.
TEST_F(Pause, ARequestersButtonRunsTheAnswerItWasAskedWith) {
    constexpr const char* kRunCommands =
        "while #gCommandQueue > 0 do table.remove(gCommandQueue, 1)() end";
    for (const char* file : {"windows/game/game_req.lua", "windows/game/game_req_tutorial.lua",
                             "windows/dialogs/dialogs.lua"}) {
        std::ifstream in(std::filesystem::path(test_flow::assets_folder()) / file);
        assets.Write(file, std::string((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>()));
    }
    profiles::set_user_int("tutorial_on", 1);
    const struct {
        const char* window;
        const char* point;
    } kRequesters[] = {{"game_req_window", "0, 0"}, {"game_req_tutorial_window", "820, 380"}};
    for (const auto& requester : kRequesters) {
        EXPECT_EQ(Lua(std::string("answers = 0 requester('b', 't', ") + requester.point +
                      ", function() answers = answers + 1 end) "
                      "result = gDialogTable.answered == nil and 1 or 0"),
                  1)
            << requester.window;
        KS50::TWindow* shown = game_test::FindUnderRoot(requester.window);
        ASSERT_NE(shown, nullptr) << requester.window;
        EXPECT_EQ(Lua("result = answers"), 0) << requester.window;
        // The close goes through the window manager's queue, the button's command through the
        // script's, which the game's message loop runs.
        EXPECT_TRUE(game_test::Press(shown, "button1"));
        scripted.manager.DispatchQueuedMessages();
        scripted.manager.FlushPendingDestroys();
        Lua(kRunCommands);
        EXPECT_EQ(Lua("result = answers"), 1) << requester.window;
        EXPECT_EQ(game_test::FindUnderRoot(requester.window), nullptr) << requester.window;
        EXPECT_EQ(board->pause_count, 0) << requester.window;
    }

    profiles::set_user_int("tutorial_on", 0);
    Lua("answers = 0 requester('b', 't', 820, 380, function() answers = answers + 1 end)");
    EXPECT_EQ(game_test::FindUnderRoot("game_req_tutorial_window"), nullptr);
    board->show_requester("inventory_full", "inventory_full_tit", 0, 0);
    EXPECT_TRUE(game_test::Press(game_test::FindUnderRoot("game_req_window"), "button1"));
    scripted.manager.DispatchQueuedMessages();
    Lua(kRunCommands);
    EXPECT_EQ(Lua("result = answers"), 0);
}

// The application's clock in the test's hands while it lives.
struct stand_in_clock {
    stand_in_clock() { previous = KS50::SetAppTimeSource(&Now); }
    ~stand_in_clock() { KS50::SetAppTimeSource(previous); }
    static int Now() { return now; }
    static inline int now = 1000;
    KS50::TAppTimeSource previous = nullptr;
};

// A text graphic that only holds its text: the letter's typing counts its characters.
class held_text : public KS50::TTextGraphic {
public:
    explicit held_text(const KS50::TString& text)
        : TTextGraphic(text, 100, 40, 0, "", 15, KS50::TColor(1, 1, 1, 1)) {}
    void Draw(const KS50::TVec2&, unsigned, float, float,
              const std::shared_ptr<KS50::TTexture>&) override {}
};

// A letter of the game types by the game window's clock: under the pause screen it stands
// still, though the pause screen, an effects window with a running clock of its own, drew
// after the game window; after Resume it types on, a letter a frame at its pace.
TEST_F(Pause, ALetterStandsStillUnderThePauseWhicheverWindowDrewLast) {
    stand_in_clock clock;
    obj_story letter;
    letter.owner_board = board;
    letter.teletype.graphic.reset(new held_text("Dear reader"));
    letter.teletype.seconds_per_letter = 0.02f;
    letter.showing = true;
    auto* pause = Open<win_pause>(kPause, "pause_window");
    ASSERT_TRUE(game->paused());
    for (int frame = 0; frame < 5; ++frame) {
        clock.now += 40;
        game->Draw();
        pause->Draw();
        letter.post_draw();
    }
    EXPECT_EQ(letter.teletype.revealed, 0);
    Close();
    ASSERT_FALSE(game->paused());
    for (int frame = 0; frame < 3; ++frame) {
        clock.now += 40;
        game->Draw();
        letter.post_draw();
    }
    EXPECT_EQ(letter.teletype.revealed, 3);
}

TEST(PauseFromTheMenu, PausesNothingAndPlacesTheHintAtTheOrigin) {
    dialog_test::DialogWorld world;
    auto* pause = world.Open<win_pause>(kPause, "pause_window");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->game_window(), nullptr);
    auto* hint = world.Open<win_req_tutorial>(
        "win_req_tutorial{ name = 'hint', w = 10, h = 10 }()\n", "hint");
    EXPECT_FLOAT_EQ(hint->curtain().x, 0);
    EXPECT_FLOAT_EQ(hint->curtain().y, 0);
}

}  // namespace
