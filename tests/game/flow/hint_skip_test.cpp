// The hint and skip buttons: the recharging button's fill (a crossing of 1, a landing on
// exactly 1, a time of 0, a paused frame, the dots), the hint button on the game board giving
// the current task's hint and then its refilling text, the skip button armed, used and
// disarmed on the board, and its state saved and restored over the real database, where a
// stored action name stays a name.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/file_index.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_manager.h"
#include "game/flow/profiles.h"
#include "game/flow/skip_button_manager.h"
#include "game/model/button.h"
#include "game/model/ent_group.h"
#include "game/model/ent_text.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/support/hostile_numbers.h"

namespace {

using KS50::TString;

struct counting_cooldown : puntitos_cooldown {
    bool use() override {
        ++uses;
        return true;
    }
    int uses = 0;
};

// Steps the button `frames` times by `seconds` each.
void run(cooldown& button, float seconds, int frames, bool paused = false) {
    game_frame_time_set(seconds, paused);
    for (int i = 0; i < frames; ++i) {
        button.update();
    }
}

TEST(Cooldown, TheFillChargesOnceAtOneWhateverTheTimeOrFrame) {
    struct Case {
        const char* what;
        float time;
        float frame;
        int frames;
        bool paused;
        float fill;
        bool charged;
    } cases[] = {
        {"crosses 1", 1, 0.3f, 4, false, 1, true},
        {"lands on exactly 1", 1, 0.25f, 4, false, 1, true},
        {"short of 1", 1, 0.25f, 3, false, 0.75f, false},
        {"time 0 fills at once", 0, 0.1f, 1, false, 1, true},
        {"a negative time fills at once", -3, 0.1f, 1, false, 1, true},
        {"time 0 on a paused frame", 0, 0.1f, 1, true, 1, true},
        {"a paused frame adds nothing", 2, 0.1f, 5, true, 0, false},
    };
    for (const Case& c : cases) {
        counting_cooldown button;
        button.set_active(true);
        button.time_set(c.time);
        run(button, c.frame, c.frames, c.paused);
        EXPECT_FALSE(std::isnan(button.fill)) << c.what;
        EXPECT_FLOAT_EQ(button.fill, c.fill) << c.what;
        EXPECT_EQ(button.charged, c.charged) << c.what;
        EXPECT_EQ(button.ready, c.charged) << c.what;
        EXPECT_EQ(button.completions, c.charged ? 1 : 0) << c.what;
        // Full stays full: later frames add nothing and the complete sound does not repeat.
        run(button, 0.3f, 3);
        if (c.charged) {
            EXPECT_FLOAT_EQ(button.fill, 1) << c.what;
            EXPECT_EQ(button.completions, 1) << c.what;
        }
    }
}

TEST(Cooldown, AUseSpendsItsCostAndTheDotsFollowTheFill) {
    counting_cooldown button;
    button.set_active(true);
    button.time_set(1);
    button.cost = 0.5f;
    button.num = 5;
    button.fill_update(1);
    button.press();
    EXPECT_EQ(button.uses, 1);
    EXPECT_FLOAT_EQ(button.fill, 0.5f);
    EXPECT_FALSE(button.charged);
    EXPECT_EQ(button.dot_count(), 2);
    // Not full: a second press runs nothing.
    button.press();
    EXPECT_EQ(button.uses, 1);
    // A use that costs nothing leaves the button full and usable.
    button.cost = 0;
    button.fill_update(1);
    button.press();
    button.press();
    EXPECT_EQ(button.uses, 3);
    EXPECT_TRUE(button.charged);
    // Inactive, nothing fills.
    button.reset();
    button.set_active(false);
    run(button, 0.3f, 10);
    EXPECT_FLOAT_EQ(button.fill, 0);
}

constexpr const char* kButtonsConf =
    "powerhelp_conf = { time = 1, use_val = 0.5, text_refilling = 'hint_wait' }"
    " skip_conf = { use_val = 1, text_refilling = 'skip_wait', travel_dist = 40,"
    " travel_time = 0.5 }";

// The level's scene whose script defines the skips the tests arm.
constexpr const char* kSkipScene = "hall";
constexpr const char* kSkipSceneScript = "scenes/hall/scene.lua";
constexpr const char* kSkipSceneText =
    "function skip_me() skipped = (skipped or 0) + 1 end"
    " function skip_breaks() PushModal('half') error('broke') end"
    " function skip_opens() PushModal('kept') end"
    " function skip_refused() PushModal('half') OpenNotice() error('broke') end";

// What a refused save does on its way: a notice kept on top opens.
int OpenNotice(lua_State*) {
    auto* notice = new KS50::TModalWindow;
    notice->SetName("notice");
    notice->SetKeptOnTop(true);
    KS50::TWindowManager::Get()->PushModal(notice);
    return 0;
}

// The game's board over a scratch folder with a task file and the buttons' tables.
struct buttons_board {
    // `files`: further assets (name, text) the configuration reads.
    explicit buttons_board(const std::string& conf,
                           const std::vector<std::pair<std::string, std::string>>& files = {}) {
        assets.Write("scenes/tasks.lua", "tasks = { 'find_key', 'open_gate' }");
        for (const auto& file : files) {
            assets.Write(file.first, file.second);
        }
        script = scripted.script;
        script->DoLuaString(conf.c_str());
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
        assets.Write(kSkipSceneScript, kSkipSceneText);
        script->DoFile(kSkipSceneScript);
        game->create_scene(kSkipScene);
    }
    ~buttons_board() {
        game.reset();
        profiles::clear();
        game_vars::get().clear();
    }
    double number(const char* name) { return script->GetGlobalNumber(name); }

    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
    KS50::TScript* script = nullptr;
    ent_container layer;
    std::unique_ptr<game_board> game;
};

struct ButtonsOnTheBoard : ::testing::Test, buttons_board {
    ButtonsOnTheBoard() : buttons_board(kButtonsConf) {}
};

// Dots the buttons' tables ask for: NaN and the negative counts are none, the large ones the
// bound; each button's changed value says so once.
TEST(Cooldown, HostileDotCountsGiveNoneOrTheBound) {
    const int expected[game_test::kHostileCount] = {0,
                                                    puntitos_cooldown::kMaxDots,
                                                    0,
                                                    puntitos_cooldown::kMaxDots,
                                                    0,
                                                    puntitos_cooldown::kMaxDots,
                                                    puntitos_cooldown::kMaxDots};
    for (size_t i = 0; i < game_test::kHostileCount; ++i) {
        const std::string v = game_test::kHostileNumbers[i].lua;
        KS50::test::TLogCapture log;
        buttons_board board(std::string(kButtonsConf) + " powerhelp_conf.num = " + v +
                            " skip_conf.num = " + v);
        EXPECT_EQ(board.game->hint_button().num, expected[i]) << v;
        EXPECT_EQ(board.game->skip_button().num, expected[i]) << v;
        const std::string text = log.Text();
        int lines = 0;
        for (size_t at = text.find("Number for num "); at != std::string::npos;
             at = text.find("Number for num ", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 2) << v;
        board.game->hint_button().fill_update(1);
        EXPECT_LE(board.game->hint_button().dot_count(), puntitos_cooldown::kMaxDots) << v;
    }
}

TEST_F(ButtonsOnTheBoard, AFullHintButtonGivesTheCurrentHintThenAsksToWait) {
    powerhelp& hint = game->hint_button();
    ASSERT_TRUE(hint.active);
    ASSERT_EQ(hint.tasks.task_count(), 2);
    run(hint, 0.3f, 2);
    hint.press();
    EXPECT_TRUE(game_vars::get().incoming_message.IsEmpty());
    EXPECT_STREQ(game->description.CStr(), game_string("hint_wait").CStr());

    script->DoLuaString("hint_done('find_key')");
    run(hint, 0.3f, 3);
    ASSERT_TRUE(hint.charged);
    game->description = TString();
    hint.press();
    EXPECT_STREQ(game_vars::get().incoming_message.CStr(), "t_open_gate");
    EXPECT_FLOAT_EQ(hint.fill, 0.5f);
    EXPECT_TRUE(game->description.IsEmpty());
    hint.press();
    EXPECT_STREQ(game->description.CStr(), game_string("hint_wait").CStr());
}

TEST_F(ButtonsOnTheBoard, WithTheDiaryOffTheHintShowsInTheDescription) {
    script->DoLuaString("diary_enable(false)");
    powerhelp& hint = game->hint_button();
    run(hint, 0.3f, 4);
    ASSERT_TRUE(hint.charged);
    hint.press();
    EXPECT_TRUE(game_vars::get().incoming_message.IsEmpty());
    EXPECT_STREQ(game->description.CStr(), game_string("t_find_key").CStr());
    EXPECT_FLOAT_EQ(hint.fill, 0.5f);  // spent: the player saw it

    // The diary on again: the hint is its message, not the description's.
    script->DoLuaString("diary_enable(true)");
    game->hide_description();
    run(hint, 0.3f, 4);
    hint.press();
    EXPECT_STREQ(game_vars::get().incoming_message.CStr(), "t_find_key");
    EXPECT_TRUE(game->description.IsEmpty());
}

TEST_F(ButtonsOnTheBoard, AnArmedSkipChargesForItsTimeRunsOnceAndLeavesWithTheScene) {
    skip_button_manager& skip = game->skip_button();
    ASSERT_TRUE(skip.active);
    EXPECT_FALSE(skip.skipping);
    EXPECT_FALSE(skip.charging);
    // Unarmed, a full button does nothing.
    skip.fill_update(1);
    skip.press();
    EXPECT_EQ(number("skipped"), 0);

    script->DoLuaString("skip_set_w_table({ f = 'skip_me', t = 1 })");
    EXPECT_TRUE(skip.skipping);
    EXPECT_STREQ(skip.action_name.CStr(), "skip_me");
    EXPECT_FLOAT_EQ(skip.fill, 0);
    run(skip, 0.3f, 2);
    skip.press();
    EXPECT_EQ(number("skipped"), 0);
    EXPECT_STREQ(game->description.CStr(), game_string("skip_wait").CStr());
    run(skip, 0.3f, 2);
    ASSERT_TRUE(skip.charged);
    skip.press();
    EXPECT_EQ(number("skipped"), 1);
    EXPECT_FALSE(skip.skipping);
    EXPECT_FALSE(skip.action);
    EXPECT_FLOAT_EQ(skip.fill, 0);

    script->DoLuaString("skip_set_w_table({ f = 'skip_me', t = 1 })");
    game->on_scene_left("hall");
    EXPECT_FALSE(skip.skipping);
    EXPECT_FALSE(skip.action);
    EXPECT_FALSE(skip.charging);
    // A name that is no function arms nothing usable.
    script->DoLuaString("not_a_function = 3 skip_set_w_table({ f = 'not_a_function', t = 0 })");
    run(skip, 0.1f, 1);
    ASSERT_TRUE(skip.charged);
    skip.press();
    EXPECT_TRUE(skip.charged);
}

std::string DemoAsset(const std::string& name) {
    std::ifstream in(test_flow::assets_folder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo's own skip button: out of sight (past the right edge of its 1024-pixel screen, the
// caption drawn over the group too) until a puzzle arms it, in sight while armed, and out of
// sight again once the scene is left.
TEST(SkipLook, TheDemosSkipButtonShowsOnlyWhileAPuzzleArmsIt) {
    constexpr float kScreenWidth = 1024;
    const std::string conf = DemoAsset("misc/skip/skip_conf.lua");
    const std::string layout = DemoAsset("misc/skip/layout.lua");
    ASSERT_FALSE(conf.empty());
    ASSERT_FALSE(layout.empty());
    buttons_board board(conf, {{"misc/skip/layout.lua", layout}});
    skip_button_manager& skip = board.game->skip_button();
    ASSERT_NE(skip.grp, nullptr);
    ASSERT_NE(skip.btn, nullptr);
    ASSERT_NE(skip.skip_txt, nullptr);
    ASSERT_TRUE(skip.active);
    // How far left of the group's position anything of the button is drawn.
    int bw = 0, bh = 0, tw = 0, th = 0;
    skip.btn->size_get(bw, bh);
    skip.skip_txt->size_get(tw, th);
    const float reach = static_cast<float>(std::max(bw, tw)) / 2;
    ASSERT_GT(reach, 0);
    auto in_sight = [&] { return skip.grp->x - reach < kScreenWidth; };
    auto whole_in_sight = [&] {
        return skip.grp->x + reach <= kScreenWidth && skip.grp->x >= reach;
    };

    run(skip, 0.1f, 10);
    EXPECT_FALSE(in_sight()) << skip.grp->x;
    EXPECT_EQ(skip.dot_count(), 0);

    board.script->DoLuaString("skip_set_w_table({ f = 'skip_me', t = 5 })");
    run(skip, 0.1f, 10);
    EXPECT_TRUE(whole_in_sight()) << skip.grp->x;

    board.game->on_scene_left("hall");
    run(skip, 0.1f, 10);
    EXPECT_FALSE(in_sight()) << skip.grp->x;
}

// A saved game's skip can name any global. Only a Lua function of the level's own scripts is
// armed; a native one (a library function, one the framework bound, one that ends the game),
// one of the framework's own Lua library, one of a window's script (which expects arguments),
// one of a level not loaded or one made from text would run with no arguments at the press.
TEST_F(ButtonsOnTheBoard, ARestoredSkipArmsOnlyAFunctionOfTheLevelsScripts) {
    assets.Write("windows/dialogs/dialogs.lua",
                 "function OpenDialog(name, file) PushModal(name) ReadFile(file) end");
    assets.Write("scenes/garden/scene.lua", "function garden_skip() end");
    script->DoFile("windows/dialogs/dialogs.lua");
    script->DoFile("scenes/garden/scene.lua");
    script->DoLuaString("function from_text() end");
    std::vector<std::string> lines;
    game_log_console_set([&lines](const TString& line, int) { lines.emplace_back(line.CStr()); });
    skip_button_manager& skip = game->skip_button();
    for (const char* name : {"print", "skip_unset", "debug_message_fatal", "FlushMessages",
                             "GetClosure", "OpenDialog", "garden_skip", "from_text", "skip_me"}) {
        const std::string global = name;
        script->DoLuaString(
            ("is_function = type(" + global + ") == 'function' and 1 or 0").c_str());
        ASSERT_EQ(number("is_function"), 1) << name;
        script->DoLuaString(("saved = {skip_on = true, t = 1, f = '" + global + "'}").c_str());
        std::unique_ptr<KS50::TLuaTable> saved = script->GetGlobalTable("saved");
        ASSERT_TRUE(saved);
        lines.clear();
        skip.pers_module.read_table(*saved);
        EXPECT_TRUE(skip.skipping) << name;
        EXPECT_STREQ(skip.action_name.CStr(), name);
        const bool ours = global == "skip_me";
        EXPECT_EQ(bool(skip.action), ours) << name;
        const std::string refused =
            "skip: Not armed: " + global + " is no function of the level's scripts";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), refused), ours ? 0 : 1) << name;
        skip.scene_left();
    }
    game_log_console_set(nullptr);
}

// A skip whose action opens a window and then raises leaves no window open over the game,
// which would take every click: also as the game plays, where the window script waits in its
// message loop and the action is handed to it.
void PressSkipsThatRaiseOpenAndRefuse(buttons_board& board) {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    ASSERT_NE(windows, nullptr);
    KS50::TModalWindow* top = windows->GetTopModal();
    skip_button_manager& skip = board.game->skip_button();
    skip.arm("skip_breaks", 0);
    ASSERT_TRUE(skip.action);
    run(skip, 0.1f, 1);
    ASSERT_TRUE(skip.charged);
    KS50::test::TLogCapture log;
    skip.press();
    EXPECT_NE(log.Text().find("broke"), std::string::npos);
    EXPECT_EQ(windows->GetTopModal(), top);
    EXPECT_FALSE(skip.skipping);
    // A working one that opens a window keeps it.
    skip.arm("skip_opens", 0);
    run(skip, 0.1f, 1);
    skip.press();
    ASSERT_NE(windows->GetTopModal(), top);
    EXPECT_STREQ(windows->GetTopModal()->GetName().CStr(), "kept");
    windows->PopModal();
    // One whose refused save opened a notice before it raised: the notice is the player's to
    // answer, and stays over the game.
    lua_register(board.script->GetState(), "OpenNotice", &OpenNotice);
    skip.arm("skip_refused", 0);
    run(skip, 0.1f, 1);
    skip.press();
    KS50::TModalWindow* notice = windows->GetTopModal();
    ASSERT_NE(notice, top);
    EXPECT_STREQ(notice->GetName().CStr(), "notice");
    EXPECT_EQ(notice->GetParent(), top);
    windows->PopModalWindow(notice->GetIdString());
    EXPECT_EQ(windows->GetTopModal(), top);
}

TEST_F(ButtonsOnTheBoard, ASkipThatRaisesLeavesNoWindowItOpened) {
    PressSkipsThatRaiseOpenAndRefuse(*this);
}

TEST_F(ButtonsOnTheBoard, ASkipThatRaisesInTheWaitingMessageLoopLeavesNoWindowItOpened) {
    script->DoLuaString("return function() while true do WaitForMessage() end end");
    ASSERT_TRUE(scripted.script->IsWaitingForMessage());
    PressSkipsThatRaiseOpenAndRefuse(*this);
    EXPECT_TRUE(scripted.script->IsWaitingForMessage());
}

// The skip's module over the real database and serialiser, on a board with one scene whose
// script defines the skip.
struct SkipSaved : ::testing::Test {
    SkipSaved() {
        world.players->add_user("Bob");
        pers.init("game", "lv", world.script.get());
        const std::filesystem::path scene_folder = world.folder.Path() + "/scenes/skip_test";
        std::filesystem::create_directories(scene_folder);
        std::ofstream(scene_folder / "scene.lua") << "function skip_me() end";
        KS50::IndexFolder(scene_folder.c_str(), "scenes/skip_test/");
        world.script->DoFile("scenes/skip_test/scene.lua");
        level.create_scene("skip_test");
    }
    std::unique_ptr<skip_button_manager> made() {
        auto skip = std::make_unique<skip_button_manager>();
        skip->script_set(world.script.get());
        skip->owner_board = &level;
        skip->set_active(true);
        pers.add_module(&skip->pers_module);
        return skip;
    }

    test_flow::profile_world world;
    pers_manager pers;
    board level;
};

TEST_F(SkipSaved, AnArmedSkipComesBackArmedAndEmptyAndALeftOneUnarmed) {
    {
        std::unique_ptr<skip_button_manager> skip = made();
        skip->arm("skip_me", 4);
        skip->fill_update(1);
        pers.save_now(false);
    }
    {
        std::unique_ptr<skip_button_manager> skip = made();
        pers.load_now(false, true);
        EXPECT_TRUE(skip->skipping);
        EXPECT_STREQ(skip->action_name.CStr(), "skip_me");
        EXPECT_TRUE(skip->action);
        EXPECT_FLOAT_EQ(skip->skip_time, 4);
        EXPECT_FLOAT_EQ(skip->fill, 0);
        EXPECT_TRUE(skip->charging);
        skip->scene_left();
        pers.save_now(false);
    }
    world.script->DoLuaString("r = game_skip.skip_on == false and 1 or 0");
    EXPECT_EQ(world.script->GetGlobalNumber("r"), 1);
    std::unique_ptr<skip_button_manager> skip = made();
    pers.load_now(false, true);
    EXPECT_FALSE(skip->skipping);
    EXPECT_FALSE(skip->action);
}

TEST_F(SkipSaved, AStoredActionNameIsNeverRunAsScript) {
    const TString hostile = "\"}; sentinel = 1; os.exit() --";
    {
        std::unique_ptr<skip_button_manager> skip = made();
        skip->arm(hostile, 2);
        pers.save_now(false);
    }
    std::unique_ptr<skip_button_manager> skip = made();
    pers.load_now(false, true);
    EXPECT_TRUE(skip->skipping);
    EXPECT_STREQ(skip->action_name.CStr(), hostile.CStr());
    EXPECT_FALSE(skip->action);
    EXPECT_EQ(world.script->GetGlobalNumber("sentinel"), 0);
}

}  // namespace

// A saved action name that names no global, under a guard that raises on undeclared globals:
// the restore reads the name raw and arms nothing, where an unprotected read would end the
// program.
TEST_F(SkipSaved, ARestoredNameThatNoGlobalHasArmsNothingUnderAStrictGuard) {
    std::unique_ptr<skip_button_manager> skip = made();
    world.script->DoLuaString("saved = {skip_on = true, f = 'never_declared', t = 2}");
    std::unique_ptr<KS50::TLuaTable> saved = world.script->GetGlobalTable("saved");
    ASSERT_TRUE(saved);
    world.script->DoLuaString(
        "setmetatable(_G, {__index = function(_, name)"
        " error('undeclared global ' .. tostring(name), 2) end})");
    skip->pers_module.read_table(*saved);
    world.script->DoLuaString("setmetatable(_G, nil)");
    EXPECT_TRUE(skip->skipping);
    EXPECT_STREQ(skip->action_name.CStr(), "never_declared");
    EXPECT_FALSE(skip->action);
}
