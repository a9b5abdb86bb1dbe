// The players and their options played headless by the real program, as players run it (no
// cheats, no developer log), three times over one data folder (tools/play_users_1.txt to
// play_users_3.txt): a first start where Play asks for the first player's name and Ann plays
// into the garden; a second run where Bob is made, each player's options are changed, a second
// "ann" is refused, Ann is renamed Anna and a third player is made and deleted; a third run
// where each player's options, name and progress come back as their own. The captured frames
// show the windows; the players' database shows what was kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/settings/settings.h"
#include "core/prefs/prefs_db.h"
#include "game/flow/profiles.h"
#include "game/flow/pers_manager.h"
#include "game/windows/game_entry.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kGarden{84, 156, 76};
constexpr rgb kRequester{72, 60, 104};
constexpr rgb kSwitchOn{90, 200, 110};
constexpr rgb kSwitchOff{90, 90, 90};

// The options window's switches (windows/options/options.lua), at their centres.
constexpr int kSwitchX = 332;
constexpr int kMuteY = 294;
constexpr int kPointerY = 344;
constexpr int kAspectY = 394;

// A row of the players' combo box's open list (windows/users/users.lua) is lit: its "on"
// look, under the pointer or not.
constexpr int kFirstRowY = 281;
bool RowLit(const picture& shot, int row) {
    const rgb c = shot.at(330, kFirstRowY + 40 * row);
    return c.r > 190 && c.g > 150 && c.b < 110;
}

struct player_record {
    std::string name;
    int mute = -1;
    int pointer = -1;
    int aspect = -1;
    int saved_game = -1;
    int playthrough = -1;
};

struct players_record {
    int current = -2;
    std::vector<player_record> players;
};

// The players as the program stored them, read through the profiles as the game reads them.
players_record ReadPlayers(const fs::path& folder) {
    players_record record;
    KS50::TFileSystemRoots roots;
    roots.user = folder.c_str();
    KS50::SetFileSystemRoots(roots);
    set_framework_context();
    // The database keeps each installation's players apart; the program names its own by its
    // folder.
    KS50::TSettings::Set("installkey", KS50_TEST_BINARY_DIR "/");
    {
        // Read without choosing anyone: the next run finds the player it left current.
        KS50::TPrefsDB database(true);
        record.current = database.GetInt(profiles::kCurrentUserKey, -2, KS50::TPrefsDB::kGlobals);
        for (int i = 0; i < database.GetNumUsers(); ++i) {
            player_record one;
            one.name = database.GetString(profiles::kNameKey, "", i).CStr();
            one.mute = database.GetInt("mute", -1, i);
            one.pointer = database.GetInt("custom_cursor", -1, i);
            one.aspect = database.GetInt("preserve_aspect", -1, i);
            one.saved_game =
                database.GetInt(KS50::TString("game_") + pers_manager::kSavedGameKey, 0, i);
            one.playthrough = database.GetInt("playthrough_on", 0, i);
            record.players.push_back(one);
        }
    }
    KS50::TSettings::Clear();
    KS50::SetFileSystemRoots(KS50::TFileSystemRoots());
    return record;
}

void ExpectSwitches(const picture& shot, const char* name, bool mute, bool pointer, bool aspect) {
    ASSERT_TRUE(shot.read()) << name;
    const std::pair<int, bool> switches[] = {
        {kMuteY, mute}, {kPointerY, pointer}, {kAspectY, aspect}};
    for (const auto& [y, on] : switches) {
        EXPECT_TRUE(near(shot.at(kSwitchX, y), on ? kSwitchOn : kSwitchOff, 12))
            << name << " at y " << y << ": " << text(shot.at(kSwitchX, y));
    }
}

TEST(UsersPlay, EachPlayersNameOptionsAndProgressStayTheirOwnAcrossRestarts) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    const auto run = [&scratch](const char* script) {
        play_options options;
        options.script = script;
        options.player.clear();
        return Play(scratch.Path(), options);
    };
    auto frame = [](const play_run& run, const char* name) {
        return picture(run.folder / (std::string(name) + ".png"));
    };

    // First start: Play asks for a name before the game, which then saves as Ann's.
    const play_run one = run("tools/play_users_1.txt");
    ExpectCleanExit(one);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(fs::exists(one.folder / "debug_output.txt")) << "no developer log";
    EXPECT_TRUE(near(frame(one, "first_name").at(312, 290), kRequester, 8))
        << text(frame(one, "first_name").at(312, 290));
    EXPECT_TRUE(near(frame(one, "ann_garden").at(100, 100), kGarden, 4))
        << text(frame(one, "ann_garden").at(100, 100));
    players_record after_one = ReadPlayers(one.folder);
    ASSERT_EQ(after_one.players.size(), 1u);
    EXPECT_EQ(after_one.players[0].name, "Ann");
    EXPECT_EQ(after_one.players[0].saved_game, 1);

    // Bob made; each player's options changed; a second "ann" refused; renames and deletes.
    const play_run two = run("tools/play_users_2.txt");
    ExpectCleanExit(two);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(RowLit(frame(two, "users_ann"), 0));
    EXPECT_TRUE(RowLit(frame(two, "users_bob"), 1));
    EXPECT_FALSE(RowLit(frame(two, "users_bob"), 0));
    // Bob starts with the options in effect, then has his own.
    ExpectSwitches(frame(two, "options_bob_before"), "Bob's before", false, true, false);
    ExpectSwitches(frame(two, "options_bob_after"), "Bob's after", true, true, true);
    EXPECT_TRUE(RowLit(frame(two, "users_ann_again"), 0));
    ExpectSwitches(frame(two, "options_ann_before"), "Ann's before", false, true, false);
    ExpectSwitches(frame(two, "options_ann_after"), "Ann's after", false, false, false);
    // The refused name leaves the requester open.
    EXPECT_TRUE(near(frame(two, "name_refused").at(312, 290), kRequester, 8))
        << text(frame(two, "name_refused").at(312, 290));
    EXPECT_TRUE(RowLit(frame(two, "users_cleo"), 2));
    EXPECT_TRUE(RowLit(frame(two, "users_deleted"), 1));
    const picture deleted = frame(two, "users_deleted");
    // Two rows left, no empty third one.
    EXPECT_FALSE(RowLit(deleted, 2));
    EXPECT_TRUE(near(deleted.at(330, kFirstRowY + 80), rgb{52, 84, 118}, 12))
        << text(deleted.at(330, kFirstRowY + 80));

    const players_record after_two = ReadPlayers(two.folder);
    ASSERT_EQ(after_two.players.size(), 2u);
    EXPECT_EQ(after_two.current, 1);
    const player_record& anna = after_two.players[0];
    const player_record& bob = after_two.players[1];
    EXPECT_EQ(anna.name, "Anna");
    EXPECT_EQ(bob.name, "Bob");
    EXPECT_EQ(anna.mute, 0);
    EXPECT_EQ(anna.pointer, 0);
    EXPECT_EQ(anna.aspect, 0);
    EXPECT_EQ(bob.mute, 1);
    EXPECT_EQ(bob.pointer, 1);
    EXPECT_EQ(bob.aspect, 1);
    EXPECT_EQ(anna.saved_game, 1);
    EXPECT_EQ(bob.saved_game, 0);
    EXPECT_EQ(bob.playthrough, 0);

    // Again: Bob current with his options; Anna chosen, with hers and her saved game.
    const play_run three = run("tools/play_users_3.txt");
    ExpectCleanExit(three);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(RowLit(frame(three, "again_users"), 1));
    EXPECT_FALSE(RowLit(frame(three, "again_users"), 0));
    ExpectSwitches(frame(three, "again_options_bob"), "Bob's again", true, true, true);
    ExpectSwitches(frame(three, "again_options_anna"), "Anna's again", false, false, false);
    EXPECT_TRUE(near(frame(three, "anna_garden").at(100, 100), kGarden, 4))
        << text(frame(three, "anna_garden").at(100, 100));
    const players_record after_three = ReadPlayers(three.folder);
    ASSERT_EQ(after_three.players.size(), 2u);
    EXPECT_EQ(after_three.players[0].name, "Anna");
    EXPECT_EQ(after_three.players[1].name, "Bob");
    EXPECT_EQ(after_three.players[1].saved_game, 0);

    // The log starts afresh at each run: the program's first line is there once.
    const std::string log = ReadAll(three.folder / "logfile.txt");
    const std::string banner = "Quennary, version";
    const size_t first = log.find(banner);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(banner, first + 1), std::string::npos) << log;
}

}  // namespace
