// Back in the players' window, played headless by the real program as a player runs it (no
// cheats, no developer log): Ann and Bob are made, Ann current. Ann plays into the garden and
// goes back to the menu, which saves her game; in the players' window Bob is picked from the
// list (which makes him current at once), then Back. The menu greets Ann as before, Play
// resumes Ann's game in the garden (Bob has none: his would start in the hall), and the next
// start finds Ann current, Bob still without a game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/flow/pers_manager.h"
#include "game/flow/profiles.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/windows/welcome_line.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's garden (tools/make_demo_pictures.cpp) at (100, 100).
constexpr rgb kGarden{84, 156, 76};

// A script fails the run (and the program's exit code) when a wait runs out: Play must bring
// the garden back.
constexpr const char* kScript = R"(pace 30
1 wait enabled main_menu_play 900
2 click main_menu_play
3 wait exists game_window 300
12 wait colour 100 100 196 148 92 900
16 motion 820 380
18 down left 820 380
19 up left 820 380
20 wait colour 100 100 84 155 76 900
22 capture ann_garden
# The pause button, then back to the menu, which saves the game.
24 motion 920 30
26 down left 920 30
27 up left 920 30
28 wait exists pause_window 120
30 click pause_menu
31 wait gone game_window 900
32 wait enabled main_menu_play 900
72 capture menu_before
73 click main_menu_users
74 wait exists users_window 120
76 click combobox_button
78 click listbox_button1
80 capture users_bob
81 click users_back
82 wait gone users_window 120
92 capture menu_after
93 click main_menu_play
94 wait exists game_window 300
95 wait colour 100 100 84 155 76 900
97 capture resumed
98 quit
)";

struct stored_players {
    std::string current;
    int ann_game = -1;
    int bob_game = -1;
};

stored_players ReadStored(const fs::path& scratch) {
    stored_players stored;
    const std::string saved = std::string("game_") + pers_manager::kSavedGameKey;
    WithPlayers(scratch, [&stored, &saved](profiles&) {
        stored.current = profiles::current_user_name().CStr();
        profiles::as_user(profiles::user_index("Ann"),
                          [&] { stored.ann_game = profiles::get_user_int(saved.c_str(), 0); });
        profiles::as_user(profiles::user_index("Bob"),
                          [&] { stored.bob_game = profiles::get_user_int(saved.c_str(), 0); });
        return true;
    });
    return stored;
}

TEST(UsersBackPlay, BackLeavesThePlayerCurrentAsTheWindowOpened) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Ann"));
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Bob"));
    ASSERT_TRUE(WithPlayers(scratch.Path(), [](profiles& players) {
        return players.select_user(profiles::user_index("Ann"));
    }));
    const fs::path script = fs::path(scratch.Path()) / "users_back.txt";
    std::ofstream(script) << kScript;

    play_options options;
    options.script = script.string();
    options.player.clear();
    // Two loads of the game besides the menu.
    options.limit = std::chrono::seconds(240);
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(fs::exists(run.folder / "debug_output.txt")) << "no developer log";

    // The menu greets Ann after Back as before it.
    ExpectSameWelcome(run.folder / "menu_before.png", run.folder / "menu_after.png");
    const picture resumed(run.folder / "resumed.png");
    EXPECT_TRUE(near(resumed.at(100, 100), kGarden, 4)) << text(resumed.at(100, 100));

    const stored_players stored = ReadStored(scratch.Path());
    EXPECT_EQ(stored.current, "Ann");
    EXPECT_EQ(stored.ann_game, 1);
    EXPECT_EQ(stored.bob_game, 0);
}

}  // namespace
