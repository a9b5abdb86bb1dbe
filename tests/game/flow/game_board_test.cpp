// The game's board set up over a real window manager and window script: its Lua functions and
// the game variables they keep, the diary, the difficulty table, the puzzle kinds and
// messages, and the end of a playthrough with and without the credits.
#include "game/flow/game_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "game/flow/diary_link.h"
#include "game/flow/game_profiles.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "game/model/mouse_state.h"
#include "services/game_state/game_state.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"
#include "tests/services/support/running_platform.h"
#include "tools/vorbis_writer.h"

namespace {

using KS50::TString;

// Made in this order and torn down in reverse: the board (and its Lua handles) goes before the
// window script.
struct GameBoardWorld : ::testing::Test {
    // The log callback goes in before any board exists, so lines written during a board's setup
    // are kept too. It captures this, which is why the destructor has to take it out again.
    GameBoardWorld() {
        game_log_console_set([this](const TString& line, int) { lines.emplace_back(line.CStr()); });
        script = scripted.script;
    }
    // The body runs before the members are destroyed. The board goes first, while the log
    // callback, the layer and the script are still there for its teardown. The rest is
    // process-wide state that would otherwise leak into the next test.
    ~GameBoardWorld() override {
        game.reset();
        game_log_console_set(nullptr);
        profiles::clear();
        game_vars::get().clear();
        KS50::TSettings::Clear();
        debug_mode_set(false);
    }

    // Kept out of the constructor so that a test can first write the player values and settings
    // that setup reads. The layer must be handed over before setup, since the board puts its
    // corner area there.
    void Build() {
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
    }
    // Assigns the expression to the Lua global r and reads that back, so each call overwrites the
    // last result and a script under test must not rely on r.
    double Number(const std::string& expression) {
        script->DoLuaString(("r = " + expression).c_str());
        return script->GetGlobalNumber("r");
    }
    // Lua's nil and false both become 0 and anything else 1. The inner parentheses keep a
    // comparison or an "and" chain whole, and cut a call with several results, such as pcall, down
    // to its first.
    bool Flag(const std::string& expression) {
        return Number("(" + expression + ") and 1 or 0") == 1;
    }
    // The fixture never deletes the window. The pointer it returns is for comparing with the
    // manager's top modal.
    KS50::TModalWindow* PushModal(const char* name) {
        auto* modal = new KS50::TModalWindow;
        modal->SetName(name);
        scripted.manager.PushModal(modal);
        return modal;
    }
    // Matches whole lines exactly; part of a line does not count.
    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::vector<std::string> lines;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
    // Borrowed, not owned. The difficulty test points it at another window manager's script.
    KS50::TScript* script = nullptr;
    // Declared before the board so that it outlives it; the corner area test still updates the
    // layer after the board is gone.
    ent_container layer;
    std::unique_ptr<game_board> game;
};

TEST_F(GameBoardWorld, ScriptFunctionsKeepGlyphexPartsAndPlacesOnceEach) {
    Build();
    // Part 3 enabled twice and then 7 gives {3, 7}; only 7 is solved, in a list of its own. The
    // places pier, dock, pier give {pier, dock} in order of first visit, while the last place
    // visited still moves back to pier.
    script->DoLuaString(
        "glyphex_enable_part(3) glyphex_enable_part(3) glyphex_enable_part(7)"
        " glyphex_solve_part(7)"
        " visit_place('pier') visit_place('dock') visit_place('pier')");
    const game_vars& vars = game_vars::get();
    EXPECT_EQ(vars.active_glyphex_parts, (std::vector<int>{3, 7}));
    EXPECT_EQ(vars.solved_glyphex_parts, std::vector<int>{7});
    EXPECT_TRUE(Flag("glyphex_is_enabled_part(3)"));
    EXPECT_FALSE(Flag("glyphex_is_solved_part(3)"));
    EXPECT_TRUE(Flag("glyphex_is_solved_part(7)"));
    EXPECT_FALSE(Flag("glyphex_is_enabled_part(4)"));
    EXPECT_EQ(vars.active_places, (std::vector<TString>{"pier", "dock"}));
    EXPECT_STREQ(vars.last_place_visited.CStr(), "pier");
    EXPECT_TRUE(Flag("place_is_enabled('dock')"));
    // Place names are compared with their case.
    EXPECT_FALSE(Flag("place_is_enabled('Dock')"));

    game->create_scene("hall");
    game->goto_scene("hall");
    script->DoLuaString("scene = get_scene_name()");
    EXPECT_STREQ(script->GetGlobalString("scene").CStr(), "hall");

    // A new playthrough (or another player) starts with nothing recorded.
    game_vars::get().select_user();
    // The board is not set up again here: its Lua functions look into game_vars at each call, so
    // clearing the variables changes their answers at once.
    EXPECT_FALSE(Flag("glyphex_is_enabled_part(3)"));
    EXPECT_FALSE(Flag("place_is_enabled('pier')"));
}

// Both values are set before the board is built, and differ from what the test later expects or
// writes, so a stale one would show.
TEST_F(GameBoardWorld, LeavingTheBoardKeepsOnlyTheDifficultyFunctions) {
    profiles::set_user_int("diff_hard", 2);
    KS50::TSettings::Set("lh_context", "cellar_hint");
    Build();
    PushModal("ipad");
    game->unregister_script();
    // Calling a removed function is an error in Lua; pcall turns it into false, so the script goes
    // on and the result can be read.
    EXPECT_FALSE(Flag("pcall(glyphex_enable_part, 1)"));
    EXPECT_TRUE(
        Flag("glyphex_enable_part == nil and diary_message == nil and "
             "game_difficulty_apply == nil"));
    EXPECT_EQ(Number("game_difficulty()"), 2);
    // The player's value alone is not what the script is asked for: game_difficulty_init takes it
    // over, and then the Lua function and get_diff_hard must agree on 1.
    profiles::set_user_int("diff_hard", 1);
    script->DoLuaString("game_difficulty_init()");
    EXPECT_EQ(Number("game_difficulty()"), 1);
    EXPECT_EQ(get_diff_hard(), 1);
    // The hint context moves to the player; the diary device closes.
    EXPECT_STREQ(profiles::get_user_str("lh_context", "").CStr(), "cellar_hint");
    // The default "none" differs from the expected empty text, so a fallback to the default would
    // fail the check.
    EXPECT_STREQ(KS50::TSettings::Get("lh_context", "none").CStr(), "");
    EXPECT_EQ(scripted.manager.GetTopModal(), scripted.screen);
}

TEST_F(GameBoardWorld, TheDiaryFollowsItsFunctionsAndCasualOnlyMessagesTheDifficulty) {
    profiles::set_user_int("diary_enabled", 1);
    Build();
    diary_link& diary = game->diary();
    EXPECT_TRUE(diary.active);
    EXPECT_EQ(diary.board_get(), game.get());
    // Switching the diary off is also written to the player's values, yet the effect is still
    // counted while the diary is inactive.
    script->DoLuaString("diary_enable(false) diary_effect()");
    EXPECT_FALSE(diary.active);
    EXPECT_EQ(profiles::get_user_int("diary_enabled", -1), 0);
    EXPECT_EQ(diary.effect_starts, 1);

    // The second argument marks a message as casual only. With diff_hard not set, t_lamp arrives.
    // At 1, t_well is dropped, so the text stays t_lamp and the count stays 1. The letter passes
    // false and arrives at the same difficulty, making the count 2.
    script->DoLuaString("diary_message('t_lamp', true)");
    EXPECT_STREQ(game_vars::get().incoming_message.CStr(), "t_lamp");
    EXPECT_EQ(diary.messages_set, 1);
    profiles::set_user_int("diff_hard", 1);
    script->DoLuaString("game_difficulty_init() diary_message('t_well', true)");
    EXPECT_STREQ(game_vars::get().incoming_message.CStr(), "t_lamp");
    EXPECT_EQ(diary.messages_set, 1);
    script->DoLuaString("diary_message('letter', false)");
    EXPECT_STREQ(game_vars::get().incoming_message.CStr(), "letter");
    EXPECT_EQ(diary.messages_set, 2);
}

TEST_F(GameBoardWorld, TheDifficultySetsTooltipsButtonsTutorialAndItsMetric) {
    // A row gives one diff_hard value and what setup must make of it. At 1, for instance, the skip
    // button stays while tooltips, hint button and tutorial go, and the highlight turns hard.
    struct Case {
        int diff_hard;
        bool tooltips, skip_button, hint_button, highlight_hard;
        int tutorial_on;
        const char* metric;
    } cases[] = {
        {0, true, true, true, false, 1, "Casual"},
        {1, false, true, false, true, 0, "Normal"},
        {2, false, false, false, true, 0, "Chalenge"},
    };
    // The application object brings its own window manager, whose script the board takes.
    KS50::test::TRunningPlatform running;
    // Number and Flag must run in the script where these boards register their functions, which is
    // no longer the scripted screen's.
    script = KS50::TWindowManager::Get()->GetScript();
    for (const Case& c : cases) {
        profiles::set_user_int("diff_hard", c.diff_hard);
        // Set to 1 again in every round, so a 0 afterwards can only come from this round's setup.
        profiles::set_user_int("tutorial_on", 1);
        // Build is not used because metrics_on has to be set before setup. The new board is
        // constructed while the previous one still exists, but the old one is gone before the new
        // setup runs, so its teardown cannot remove the new registrations.
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->metrics_on = true;
        game->setup("game", "lv");
        const game_board::difficulty_switches& d = game->difficulty_get();
        ASSERT_TRUE(game->tooltip) << c.diff_hard;
        EXPECT_EQ(game->tooltip->enabled, c.tooltips) << c.diff_hard;
        EXPECT_EQ(d.skip_button, c.skip_button) << c.diff_hard;
        EXPECT_EQ(d.hint_button, c.hint_button) << c.diff_hard;
        EXPECT_EQ(d.highlight_hard, c.highlight_hard) << c.diff_hard;
        // The highlight runs among the board's managers, in the difficulty's mode, asleep
        // until a scene wakes it.
        const std::vector<game_manager*>& managers = game->managers_get();
        EXPECT_NE(std::find(managers.begin(), managers.end(), &game->highlight()), managers.end());
        EXPECT_EQ(game->highlight().hard, c.highlight_hard) << c.diff_hard;
        EXPECT_FALSE(game->highlight().active) << c.diff_hard;
        EXPECT_EQ(profiles::get_user_int("tutorial_on", -1), c.tutorial_on) << c.diff_hard;
        EXPECT_EQ(Number("game_difficulty()"), c.diff_hard);
        EXPECT_STREQ(KS50::TGameState::Get()->GetValue("DifficultyMode").CStr(), c.metric);
    }
    // The board must go before the local platform object, which ends with this scope; the
    // fixture's destructor would come too late.
    game.reset();
}

TEST_F(GameBoardWorld, PuzzleKindsMessagesAndRealmsJoinTheBoard) {
    Build();
    for (const char* name : {"glyphex", "glyphex_part", "sprite"}) {
        EXPECT_NE(create_entity_by_kind(game->object_kinds, name), nullptr) << name;
    }
    // Comparing addresses proves that a lookup by name leads to the board's own message object and
    // not to a copy.
    EXPECT_EQ(game->messages()->find_message("is_colliding?"), &game->is_colliding_message);
    // The coded message's and the telescope's.
    EXPECT_EQ(game->messages()->find_message("skip_coded"), &game->skip_coded_message);
    EXPECT_EQ(game->messages()->find_message("follow_mouse"), &game->follow_mouse_message);
    EXPECT_EQ(game->messages()->find_message("constellation_set"),
              &game->constellation_set_message);
    EXPECT_EQ(game->messages()->find_message("matching?"), &game->matching_message);
    for (const char* name : {"coded", "telescope", "trail", "lightning"}) {
        EXPECT_NE(create_entity_by_kind(game->object_kinds, name), nullptr) << name;
    }
    // The realm walk: a glyphex part takes the sprite messages; a telescope, without a
    // parent, would take none but its own.
    auto part = create_entity_by_kind(game->object_kinds, "glyphex_part");
    // The return value of deliver tells whether the entity took the message. The realm check is
    // off for both deliveries, and still the answers differ by the entity.
    msg_cur_sprite sprite_message;
    game->messages()->realm_check = false;
    EXPECT_TRUE(game->messages()->deliver(sprite_message, *part));
    ent_2d telescope;
    telescope.kind = kKindObjTele;
    EXPECT_FALSE(game->messages()->deliver(game->cur_sprite_message, telescope));
}

TEST_F(GameBoardWorld, TheCornerAreaTakesTheClicksInTheBottomLeftCorner) {
    Build();
    ent_2d& corner = game->corner_area();
    EXPECT_TRUE(corner.clickable);
    // The vertical axis runs downwards. Between the hits and the misses, the area's right edge
    // lies from 185 to 200 and its top edge from 690 to 705.
    EXPECT_TRUE(corner.hit_test(1, 767));
    EXPECT_TRUE(corner.hit_test(185, 705));
    EXPECT_FALSE(corner.hit_test(200, 760));
    EXPECT_FALSE(corner.hit_test(50, 690));
    // The pointer there finds the corner area above whatever the scene holds.
    mouse_state& mouse = mouse_state::get();
    mouse.x = 20;
    mouse.y = 740;
    layer.update();
    EXPECT_EQ(layer.hovered_get(), &corner);
    // Registered again it is still the one entity there; gone with the board, the layer keeps
    // no trace of it.
    game->register_script();
    // A second registration must not leave a second corner area behind, or a stale one to be
    // hovered.
    layer.update();
    EXPECT_EQ(layer.hovered_get(), &corner);
    game.reset();
    layer.update();
    EXPECT_EQ(layer.hovered_get(), nullptr);
    // The mouse state is shared by the whole process and this fixture's destructor does not reset
    // it, so the test moves the pointer off the screen itself.
    mouse.x = mouse.y = -1;
}

// The end of a playthrough: the credits unless prerelease or dawnsight, the player finished,
// and a prerelease build quits. Sounds stop but for the music.
TEST_F(GameBoardWorld, GameOverShowsTheCreditsOrQuitsAndKeepsTheMusic) {
    const std::string tone =
        vorbis_writer::Encode(vorbis_writer::Tone(0.5, 1, 22050, 440.0, 0.5), 1, 22050);
    assets.Write("bell.ogg", tone);
    // Registered before the first LoadSound, which needs it to read the .ogg file.
    KS50::RegisterOggDataSourceBuilder();
    KS50::TSoundManager sounds(nullptr, false);
    KS50::TAssetManager loader;
    loader.FlushReleaseList();
    struct Case {
        const char* flag;
        bool credits_file, credits_shown, quits;
    } cases[] = {
        {"", true, true, false},
        {"", false, false, false},
        {"dawnsight", true, false, false},
        {"prerelease", true, false, true},
    };
    // The rounds share one sound manager, window stack and set of player values, so each begins by
    // resetting what the last one left and ends by closing its windows and sounds.
    for (const Case& c : cases) {
        const std::string what = std::string(c.flag) + (c.credits_file ? " credits" : "");
        KS50::TSettings::Clear();
        if (*c.flag != '\0') {
            KS50::TSettings::Set(c.flag, "1");
        }
        // An earlier round may have written the file. Removing one that does not exist is no
        // error.
        std::filesystem::remove(assets.File("windows/credits/credits.lua"));
        // Written or not, the folder is indexed again.
        assets.Write("windows/credits/placeholder.txt", "");
        if (c.credits_file) {
            assets.Write("windows/credits/credits.lua",
                         "Window{ name = 'credits', x = 0, y = 0, w = 1024, h = 768 }()\n");
        }
        platform.quitCodes.clear();
        lines.clear();
        // Both start as the opposite of what game_over must leave, so values from the round before
        // cannot pass the checks.
        profiles::set_user_int("finished", 0);
        profiles::set_user_int("game_pers_saved_game", 1);
        Build();
        KS50::TModalWindow* game_modal = PushModal("game");
        // One voice for each of the groups 0, 1 and 2; group 1 is the music. Holding the shared
        // pointers keeps the stopped instances valid to ask about.
        std::vector<std::shared_ptr<KS50::TSoundInstance>> voices;
        for (int group = 0; group < 3; ++group) {
            voices.push_back(
                KS50::LoadSound(("bell.ogg?group=" + std::to_string(group)).c_str(), true)
                    ->Play(true, 0));
            ASSERT_TRUE(voices.back()) << what;
        }

        game->game_over();
        EXPECT_TRUE(game->game_over_get()) << what;
        EXPECT_FALSE(sounds.HasInstance(voices[0])) << what;
        EXPECT_TRUE(sounds.HasInstance(voices[1])) << what;
        EXPECT_FALSE(sounds.HasInstance(voices[2])) << what;
        EXPECT_FALSE(Flag("glyphex_enable_part ~= nil")) << what;
        EXPECT_EQ(profiles::get_user_int("finished", 0), 1) << what;
        EXPECT_EQ(profiles::get_user_int("game_pers_saved_game", -1), 0) << what;
        KS50::TModalWindow* top = scripted.manager.GetTopModal();
        EXPECT_NE(top, game_modal) << what;
        // With no credits the scripted screen itself is on top, so that case is ruled out before
        // looking for the child window.
        const bool credits = top != scripted.screen && top->FindChild("credits", -1) != nullptr;
        EXPECT_EQ(credits, c.credits_shown) << what;
        EXPECT_EQ(platform.quitCodes, c.quits ? std::vector<int>{0} : std::vector<int>{}) << what;
        EXPECT_EQ(Logged("board: No credits: windows/credits/credits.lua is missing"),
                  !c.credits_file)
            << what;
        // Every modal is popped and the pending destroys are carried out while the board still
        // exists, so the next round starts from the bare screen.
        while (scripted.manager.GetTopModal() != scripted.screen) {
            scripted.manager.PopModal();
        }
        scripted.manager.FlushPendingDestroys();
        game.reset();
        // The music outlived game_over by design and would otherwise play on into the next round.
        sounds.KillGroup(KS50::TSoundManager::kAllGroups);
    }
    loader.StopLoader();
}

// The board leaves for Main menu while its save cannot step yet (the new player's tutorial
// pauses the game) and the disk refuses: the hint context rides the leaving save, whose own
// refusal the game window tells before the game goes; no refusal of its own waits apart, to be
// lost when the program is closed before it is told. The save's Try again stores it.
TEST_F(GameBoardWorld, TheHintContextLeavesWithTheLeavingSaveAndItsRefusal) {
    KS50::SetStorageFault("full:1000000000");  // armed before the players' file opens
    // The user folder becomes the scratch folder, so the players' file is written there.
    KS50::TFileSystemRoots roots = KS50::GetFileSystemRoots();
    roots.user = assets.Path().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::TSettings::Set("encryptionkey", "UXVlbm5hcnlLZXkx");
    game_profiles players;
    players.init(1, nullptr);
    profiles::install(&players);
    players.add_user("Ann");
    // Refusals are kept outside the board; one left from earlier would make the check after
    // leaving fail.
    refused_saves_clear();
    KS50::TSettings::Set("lh_context", "cellar_hint");
    Build();
    // From here writes are refused. Building the board came first, under the large figure, so that
    // only the leaving save meets the full disk.
    KS50::SetStorageFault("full:1");
    game->save_and_return_to_menu();
    EXPECT_FALSE(refused_save_waiting()) << "a refusal apart from the leaving save's";
    int status = pers_manager::kBusy;
    // Leaving only starts the save; the steps carry it on. The limit of 100 makes a save that
    // never settles fail the test instead of hanging it.
    for (int frame = 0; frame < 100 && status == pers_manager::kBusy; ++frame) {
        status = game->pers.step();
    }
    EXPECT_EQ(status, pers_manager::kSaveFailed);
    KS50::SetStorageFault("full:1000000000");
    game->pers.retry_save();
    // The status still reads kSaveFailed on entry, so this loop waits for kSaveDone and not, like
    // the first, for the end of kBusy.
    for (int frame = 0; frame < 100 && status != pers_manager::kSaveDone; ++frame) {
        status = game->pers.step();
    }
    EXPECT_EQ(status, pers_manager::kSaveDone);
    game.reset();
    // Opened afresh after the board is gone, so the text comes from what was stored and not from
    // the board's memory.
    KS50::TPrefsDB stored(true);
    EXPECT_STREQ(stored.GetString("lh_context", "", 0).CStr(), "cellar_hint");
    // The installed players object is local to this test, so the global pointer to it must be
    // cleared before it goes out of scope.
    profiles::install(nullptr);
    refused_saves_clear();
    KS50::SetStorageFault("");
}

// The counterpart of game_over: the voice is in group 1, which survives there, but leaving for the
// menu stops it too and does not mark the game as over.
TEST_F(GameBoardWorld, LeavingForTheMenuStopsEverySound) {
    assets.Write("bell.ogg",
                 vorbis_writer::Encode(vorbis_writer::Tone(0.5, 1, 22050, 440.0, 0.5), 1, 22050));
    KS50::RegisterOggDataSourceBuilder();
    KS50::TSoundManager sounds(nullptr, false);
    KS50::TAssetManager loader;
    loader.FlushReleaseList();
    Build();
    const std::shared_ptr<KS50::TSoundInstance> music =
        KS50::LoadSound("bell.ogg?group=1", true)->Play(true, 0);
    ASSERT_TRUE(music);
    game->save_and_return_to_menu();
    EXPECT_FALSE(sounds.HasInstance(music));
    EXPECT_FALSE(game->game_over_get());
    // The board goes while the local sound manager and loader still exist.
    game.reset();
    loader.StopLoader();
}

TEST_F(GameBoardWorld, TheTravelMapKindAndItsTwelveMessagesJoinTheBoard) {
    Build();
    std::unique_ptr<ent_2d> map = create_entity_by_kind(game->object_kinds, "map");
    // The factory returns the base type; the cast proves that the kind "map" makes a real obj_map
    // and not a plain entity.
    ASSERT_NE(dynamic_cast<obj_map*>(map.get()), nullptr);
    const map_messages& held = game->map_messages_held;
    EXPECT_EQ(game->messages()->find_message("map_zoom_set"), &held.zoom_set);
    EXPECT_EQ(game->messages()->find_message("map_travel"), &held.travel);
    EXPECT_EQ(game->messages()->find_message("map_check_pending_trip"), &held.check_pending_trip);
    // Its own messages reach it; those of the sprite objects do not.
    game->messages()->realm_check = false;
    // With the realm check off, as for the telescope, the refusal of the sprite message comes from
    // the map not belonging to the sprite objects.
    EXPECT_TRUE(game->messages()->deliver(game->map_messages_held.zoom_get, *map));
    EXPECT_FALSE(game->messages()->deliver(game->cur_sprite_message, *map));
}

}  // namespace
