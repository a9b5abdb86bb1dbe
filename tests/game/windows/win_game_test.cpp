// The game window in the real window system, headless: its description (the test's own, with
// "inventory", "gaming_area" and "game_pause") builds the window, which sets the board up over
// its entity container and starts the session; the close and menu paths save first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/window/clock.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "game/flow/board_links.h"
#include "game/flow/game_board.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/profiles.h"
#include "game/flow/scene.h"
#include "game/flow/score_system.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "services/game_state/game_state.h"
#include "game/windows/console.h"
#include "game/windows/key_state.h"
#include "game/windows/win_game.h"
#include "game/windows/win_main_menu.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/services/support/running_platform.h"

namespace {

using KS50::TString;

constexpr const char* kGameDescription =
    "win_game{ name = 'game_window', x = 0, y = 0, w = 1024, h = 768,\n"
    "  Window{ name = 'inventory', x = 100, y = 668, w = 824, h = 100 },\n"
    "  Window{ name = 'gaming_area', x = 0, y = 0, w = 1024, h = 668 },\n"
    "  Window{ name = 'game_pause', x = 980, y = 10, w = 40, h = 40 },\n"
    "}()\n";

struct GameWindow : ::testing::Test {
    GameWindow() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        win_game_links_install();
        scripted.manager.RegisterWindowType(win_game::kTypeName, win_game::ClassId());
        assets.Write("windows/game/game.lua", kGameDescription);
        assets.Write("windows/pause/pause.lua",
                     "Window{ name = 'pause' }() pause_shown = (pause_shown or 0) + 1\n");
    }
    ~GameWindow() override {
        scripted.manager.Shutdown();
        board_window_links::set(nullptr);
        game_log_console_set(nullptr);
        KS50::TSettings::Clear();
        profiles::clear();
    }

    // Pushes the modal window "game" and builds the game window in it.
    win_game* Open() {
        auto* modal = new KS50::TModalWindow;
        modal->SetName("game");
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, "windows/game/game.lua");
        return static_cast<win_game*>(modal->FindChild("game_window", -1));
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> lines;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
};

TEST_F(GameWindow, SetsTheBoardUpOverItsWindowsAndStartsTheSession) {
    KS50::TSettings::Set("first_scene", "demo_room");
    assets.Write("scenes/demo_room/scene.lua", "level = {}\n");
    win_game* window = Open();
    ASSERT_NE(window, nullptr);
    game_board* game = window->board_get();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Logged("board: init"));
    EXPECT_EQ(game->ui_layer, &window->container_get());
    EXPECT_EQ(game->game_window, window);
    ASSERT_NE(game->pause_button, nullptr);
    EXPECT_STREQ(game->pause_button->GetName().CStr(), "game_pause");
    // The inventory and the gaming area take their windows' places.
    EXPECT_EQ(game->inventory->width, 824);
    EXPECT_FLOAT_EQ(game->inventory->x, 100 + 824 / 2.0f);
    EXPECT_EQ(game->scene_entity.height, 668);
    EXPECT_EQ(window->container_get().drag_get().targets().size(), 2u);
    EXPECT_EQ(game->session_scenes(), std::vector<TString>{"demo_room"});
    EXPECT_EQ(profiles::get_user_int("playthrough_on", 0), 1);
    // Where the game goes on when no scene a load made can be played.
    EXPECT_STREQ(game->first_level.CStr(), "demo_room");

    // The load ends within a few frames and enters the first scene; the next frame enters
    // "menu".
    for (int frame = 0; frame < 10 && game->current_scene_name() != "demo_room"; ++frame) {
        window->Draw();
    }
    EXPECT_STREQ(game->current_scene_name().CStr(), "demo_room");
    window->Draw();
    EXPECT_TRUE(Logged("states: Entering menu"));
}

// The game screen paints its whole window: the main menu below it is hidden, so not drawn.
TEST_F(GameWindow, CoversTheMenuBelowWhichIsThenNotDrawn) {
    struct counted : KS50::TWindow {
        void Draw() override { ++draws; }
        int draws = 0;
    };
    auto* menu = new KS50::TModalWindow;
    menu->SetName("menu");
    scripted.manager.PushModal(menu);
    auto* picture = new counted;
    menu->AdoptChild(picture, false);
    picture->SetSize(menu->GetWidth(), menu->GetHeight());
    scripted.manager.Draw();
    ASSERT_EQ(picture->draws, 1);

    win_game* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetModalParent()->HasFlags(KS50::kWindowOpaque));
    scripted.manager.Draw();
    EXPECT_EQ(picture->draws, 1);
}

// Back from play, the main menu beneath greets the player as the game left them: its welcome
// line was written when the menu was made, before the game started.
TEST_F(GameWindow, LeavingPlayRefreshesTheMenusWelcomeLine) {
    scripted.manager.RegisterWindowType(win_main_menu::kTypeName, win_main_menu::ClassId());
    assets.Write("windows/menu/menu.lua",
                 "win_main_menu{ name = 'menu_window', w = 1024, h = 768,\n"
                 "  Text{ name = 'main_menu_welcome', w = 300, h = 20 },\n"
                 "}()\n");
    auto* menu_modal = new KS50::TModalWindow;
    menu_modal->SetName("menu");
    scripted.manager.PushModal(menu_modal);
    scripted.manager.CreateWindowsFromFile(menu_modal, "windows/menu/menu.lua");
    auto* welcome = static_cast<KS50::TText*>(menu_modal->FindChild(win_main_menu::kWelcome, -1));
    ASSERT_NE(welcome, nullptr);
    welcome->SetText("Made with the menu");
    ASSERT_EQ(welcome->GetText(), "Made with the menu");

    ASSERT_NE(Open(), nullptr);
    scripted.manager.PopModal();
    EXPECT_NE(welcome->GetText(), "Made with the menu");
}

// The playthrough's time counts from the start of play, not from the program's start.
TEST_F(GameWindow, StartOfPlayRestartsThePlayClock) {
    static const char* const kModes[] = {"adventure", nullptr};
    KS50::TScript script;
    game_score_system_startup(kModes, &script);
    score_system* score = game_score_system_get();
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(score->play_clock);
    score->play_clock->Stop();
    EXPECT_FALSE(score->play_clock->IsStarted());
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(score->play_clock->IsStarted());
    game_score_system_shutdown();
}

TEST_F(GameWindow, TheDefaultFirstSceneIsTheMotelRoom) {
    win_game* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->board_get()->session_scenes(), std::vector<TString>{"motel_room"});
}

TEST_F(GameWindow, AGamePauseSurvivesDeactivateAndActivate) {
    win_game* window = Open();
    game_board* game = window->board_get();
    window->Draw();
    game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    window->Draw();
    game->enter_pause();
    EXPECT_TRUE(window->paused());
    for (const char* name : {"deactivate", "activate"}) {
        KS50::TMessage message(win_game::kActivationKind, name, nullptr);
        // The second finds the pause screen open and is left to the window's base.
        EXPECT_EQ(window->OnMessage(&message), std::string(name) == "deactivate");
    }
    EXPECT_TRUE(window->paused());
    EXPECT_EQ(game->pause_count, 1);
    // The first deactivation opened the pause screen; the activation found it open.
    EXPECT_EQ(scripted.script->GetGlobalNumber("pause_shown"), 1);
    game->resume();
    EXPECT_FALSE(window->paused());
}

TEST_F(GameWindow, TheLuaCloseGlobalSavesAndQuitsOnce) {
    win_game* window = Open();
    ASSERT_NE(window, nullptr);
    scripted.script->DoLuaString("on_close_game()");
    EXPECT_TRUE(window->closing());
    // The session's load ends, then the save, whose task quits.
    for (int frame = 0; frame < 10 && platform.quitCodes.empty(); ++frame) {
        window->Draw();
    }
    EXPECT_EQ(platform.quitCodes, std::vector<int>{0});

    // Once the close has saved and quit, a return to the menu changes nothing more.
    scripted.script->DoLuaString("on_back_to_menu()");
    window->Draw();
    EXPECT_EQ(platform.quitCodes, std::vector<int>{0});
}

TEST_F(GameWindow, DeactivationOpensOnePauseScreenOnlyDuringPlay) {
    win_game* window = Open();
    game_board* game = window->board_get();
    struct state_case {
        int state;
        bool pauses;
    };
    const state_case cases[] = {{board::kStateMenu, false}, {board::kStateGame, true},
                                {board::kStateEnd, false},  {board::kStateStart, false},
                                {board::kStateBreak, true}, {board::kStateDragging, true}};
    int shown = 0;
    for (const state_case& c : cases) {
        game->states.request_state(state_manager::kTopLevel, c.state, false, 0);
        for (int twice = 0; twice < 2; ++twice) {
            KS50::TMessage message(win_game::kActivationKind, "deactivate", nullptr);
            EXPECT_EQ(window->OnMessage(&message), c.pauses && twice == 0) << c.state;
        }
        shown += c.pauses ? 1 : 0;
        EXPECT_EQ(scripted.script->GetGlobalNumber("pause_shown"), shown) << c.state;
        if (c.pauses) {
            scripted.manager.PopModal();
            scripted.manager.FlushPendingDestroys();
        }
    }
    // Once the player leaves, no pause screen opens and the window runs unpaused.
    game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    window->pause_set(true);
    scripted.script->DoLuaString("on_close_game()");
    EXPECT_FALSE(window->paused());
    KS50::TMessage message(win_game::kActivationKind, "deactivate", nullptr);
    EXPECT_FALSE(window->OnMessage(&message));
    EXPECT_EQ(scripted.script->GetGlobalNumber("pause_shown"), shown);
}

TEST_F(GameWindow, ThePauseButtonOpensOnePauseScreenDuringPlayOnly) {
    win_game* window = Open();
    game_board* game = window->board_get();
    game->states.request_state(state_manager::kTopLevel, board::kStateEnd, false, 0);
    scripted.script->DoLuaString("on_pause_game()");
    EXPECT_EQ(scripted.script->GetGlobalNumber("pause_shown"), 0);  // a scene change runs
    game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    scripted.script->DoLuaString("on_pause_game() on_pause_game()");
    EXPECT_EQ(scripted.script->GetGlobalNumber("pause_shown"), 1);
    scripted.manager.PopModal();
    scripted.manager.FlushPendingDestroys();
    // Leaving for the menu: no pause screen any more.
    scripted.script->DoLuaString("on_back_to_menu() on_pause_game()");
    EXPECT_EQ(scripted.script->GetGlobalNumber("pause_shown"), 1);
}

TEST_F(GameWindow, RestartGameplayStartsOverAtTheFirstSceneWhateverWasChosen) {
    profiles::get().add_user("Ann");
    profiles::set_user_int("difficulty_chosen", 3);
    debug_mode_set(true);
    scripted.script->DoLuaString("restart_gameplay = 1 scene_to_load = 'cellar'");
    win_game* window = Open();
    debug_mode_set(false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->board_get()->session_scenes(), std::vector<TString>{"motel_room"});
    EXPECT_EQ(profiles::get_user_int("difficulty_chosen", 0), 1);
    EXPECT_STREQ(profiles::get_user_str("last_scene", "").CStr(), "cellar");
}

// A script may guard its globals (the strict-globals idiom: reading or making an undeclared
// one raises). Native code reads and sets them outside any protected call, where what the
// guard raises would end the program: the game window's globals when it is made, the
// board's on each board built on the script (the menu and Play again), the bound globals
// taken back when the board and the score leave at quit.
TEST_F(GameWindow, AScriptsGuardOnItsGlobalsEndsNoPath) {
    static const char* const kModes[] = {"adventure", nullptr};
    game_score_system_startup(kModes, scripted.script);
    // The guard holds the names the game's own code sets and reads: the window library's
    // Lua reads undeclared globals of its own, which a guard on every name would refuse.
    scripted.script->DoLuaString(
        "local guarded = { on_close_game = 1, on_back_to_menu = 1, on_pause_game = 1,"
        " on_save_retry = 1, on_save_give_up = 1, toggle_inventory = 1, skip_set_w_table = 1, "
        "skip_unset = 1, debug_score_record = 1 }"
        " local function check(k) if guarded[k] then error('undeclared global ' .. k, 2) end end"
        " setmetatable(_G, { __index = function(_, k) check(k) end,"
        " __newindex = function(t, k, v) check(k) rawset(t, k, v) end })");
    win_game* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Logged("board: init"));

    // Back to the menu: the save ends, the game's modal goes with its window and board.
    scripted.script->DoLuaString("on_back_to_menu()");
    for (int frame = 0; frame < 20 && scripted.manager.GetTopModal() != nullptr &&
                        scripted.manager.GetTopModal()->GetName() == "game";
         ++frame) {
        window->Draw();
    }
    scripted.manager.FlushPendingDestroys();
    lua_State* state = scripted.script->GetState();
    for (const char* name : {"on_close_game", "toggle_inventory", "skip_set_w_table"}) {
        KS50::GetGlobalRaw(state, name);
        EXPECT_TRUE(lua_isnil(state, -1)) << name << " stays after the game window went";
        lua_pop(state, 1);
    }

    // Play again: a new board on the same script, which then quits.
    window = Open();
    ASSERT_NE(window, nullptr);
    for (const char* name : {"on_close_game", "toggle_inventory", "skip_set_w_table"}) {
        KS50::GetGlobalRaw(state, name);
        EXPECT_TRUE(lua_isfunction(state, -1)) << name << " missing in the second game";
        lua_pop(state, 1);
    }
    scripted.script->DoLuaString("on_close_game()");
    for (int frame = 0; frame < 10 && platform.quitCodes.empty(); ++frame) {
        window->Draw();
    }
    EXPECT_EQ(platform.quitCodes, std::vector<int>{0});
    scripted.manager.Shutdown();
    game_score_system_shutdown();
}

TEST(GameWindowClicks, EachLeftPressCountsOneClick) {
    KS50::test::TRunningPlatform platform;
    win_game window;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(window.OnMouseDown({5, 5}));  // on no scene object
        window.OnMouseUp({5, 5});
    }
    EXPECT_STREQ(KS50::TGameState::Get()->GetValue("SceneTotalClicks").CStr(), "3");
}

}  // namespace

// Developer runs: a shortcut key typed into the console (which raises the input level) stays
// with the console; the same press reaches the game once the console has let the level go.
TEST(GameWindowShortcuts, DebugKeysWaitWhileTheConsoleHoldsTheKeys) {
    win_game_links_install();
    key_state& keys = key_state::get();
    keys.reset();
    constexpr int kShift = 1;
    keys.key_down('P', kShift);
    keys.level_push(console::kKeyLevel);
    EXPECT_FALSE(board_window_links::get().debug_key_down('P'));
    keys.level_pop();
    EXPECT_TRUE(board_window_links::get().debug_key_down('P'));
    // Each press is seen once.
    EXPECT_FALSE(board_window_links::get().debug_key_down('P'));
    keys.reset();
    board_window_links::set(nullptr);
}
