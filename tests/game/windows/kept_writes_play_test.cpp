// What a notice's Play on kept is stored once the disk takes it, whatever the player does next,
// played headless by the real program as a player plays it, on a really full disk: the data
// folder lives on a small file system of its own (tests/game/support/small_disk.h), which the
// test fills at one mark of the road and empties again at another.
//
// - An earlier Play on (the end of Robin's story, or Robin's rename) followed by a newcomer
//   refused and played on, which leaves the run unsaved: the quit, on a disk with room again,
//   still stores what the earlier answer kept, and nothing of the unsaved run.
// - Robin's end played on, then Bea chosen (played on): the end stored as the high scores open
//   is scored as Robin's.
// - N1 chosen and played on, then N0 chosen back: the next start greets N0, the player chosen
//   last, though N0 was what the store held before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/crypto/cipher.h"
#include "core/files/file_index.h"
#include "game/flow/profiles.h"
#include "services/hiscores/local_store.h"
#include "tests/game/support/confined_run.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/support/small_disk.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The key the program enciphers its score table with (assets' settings).
constexpr const char* kProgramKey = "Rm3xQp9LtWzk";

// The road from the menu to the end of the story in "save_a" (tests/game/flow/play_end_road.txt),
// the disk filled once the landing's own save is done, before its window is clicked: the one
// notice of the end answered Play on, the summary's Continue, and the credits' way back to the
// menu.
constexpr const char* kEndPlayedOn = R"(pace 30
37 wait enabled main_menu_play 900
40 click main_menu_play
42 wait colour 100 100 150 120 170 900
43 wait enabled game_pause 900
50 motion 820 380
52 down left 820 380
53 up left 820 380
55 wait colour 100 100 60 120 110 900
56 wait enabled game_pause 900
60 motion 150 600
62 down left 150 600
63 up left 150 600
65 wait colour 512 120 50 200 70 900
100 motion 940 560
102 down left 940 560
103 up left 940 560
105 wait colour 40 400 160 150 110 900
106 wait enabled game_pause 900
150 mark fill
151 wait file FILLED 6000
160 motion 300 380
162 down left 300 380
163 up left 300 380
165 wait exists notice_window 900
167 motion 607 524
168 down left 607 524
169 up left 607 524
170 wait gone notice_window 120
171 wait exists summary_window 120
176 click summary_continue
183 wait gone summary_window 120
185 wait exists notice_window 120
187 motion 607 524
188 down left 607 524
189 up left 607 524
190 wait gone notice_window 120
192 click credits_back
193 wait gone credits 120
194 wait enabled main_menu_play 900
)";

// Robin's rename on the full disk ("Robin" and "a"), its notice answered Play on.
constexpr const char* kRenamePlayedOn = R"(pace 30
1 wait enabled main_menu_users 900
4 click main_menu_users
5 wait exists users_window 120
7 mark fill
8 wait file FILLED 6000
10 click users_edit
11 wait exists name_edit 120
15 text a
17 key press Return
18 wait exists notice_window 300
20 motion 607 524
21 down left 607 524
22 up left 607 524
23 wait gone notice_window 120
24 wait gone name_req_window 10
26 click users_back
27 wait gone users_window 120
)";

// From the menu, on the disk still full: Players, New, "Dan" and Return, its notice answered
// Play on (the run goes on unsaved with Dan); the disk has room again, Back, and Quit through
// its question.
constexpr const char* kNewcomerThenQuit = R"(
200 click main_menu_users
201 wait exists users_window 120
203 click users_new
204 wait exists name_edit 120
208 text Dan
210 key press Return
211 wait exists notice_window 300
213 motion 607 524
214 down left 607 524
215 up left 607 524
216 wait gone notice_window 120
217 wait gone name_req_window 10
219 mark free
220 wait file FREED 6000
222 click users_back
223 wait gone users_window 120
226 click main_menu_quit
227 wait exists quit_verify_window 120
230 click quit_verify_yes
)";

// The score table's rows under `scratch`, each as its player's name.
std::string ScoreRows(const fs::path& scratch) {
    const KS50::TFileSystemRoots saved_roots = KS50::GetFileSystemRoots();
    KS50::TFileSystemRoots roots;
    roots.user = (scratch / "data" / "Fenwright" / "Quennary").string().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::THiscoreLocalData scores;
    KS50::TCipher cipher(kProgramKey);
    KS50::LoadLocalStore(scores, cipher);
    KS50::SetFileSystemRoots(saved_roots);
    std::string rows;
    for (const auto& [mode, table] : scores.tables) {
        for (const KS50::TScoreRow& row : table.rows) {
            rows += std::string(row.name.CStr()) + " ";
        }
    }
    return rows;
}

// The players made in this order, the last current, and `road` played on the small disk from
// "save_a" (the disk filled at the mark "fill", emptied at "free"). Its faults are gtest failures.
play_run PlayRoad(const fs::path& scratch, std::initializer_list<const char*> players,
                  const std::string& road) {
    for (const char* name : players) {
        if (!MakePlayer(scratch, name)) {
            ADD_FAILURE() << name << " could not be made";
            return play_run();
        }
    }
    const fs::path filled = scratch / "filled";
    const fs::path freed = scratch / "freed";
    const fs::path script = scratch / "kept_writes.txt";
    std::ofstream(script) << ScriptTextWithPaths(road, {{"FILLED", filled}, {"FREED", freed}});
    play_options options;
    options.first_scene = "save_a";
    options.limit = std::chrono::seconds(240);
    std::string trouble;
    const play_run run =
        PlayOnASmallDisk(scratch, {script, "fill", filled, "free", freed}, &trouble, options);
    EXPECT_EQ(trouble, "");
    ExpectCleanExit(run);
    return run;
}

class KeptWritesPlay : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
        // The full disk is a real one: a green run must have filled it.
        ASSERT_TRUE(NamespacesWork()) << kNamespacesNeeded;
    }
};

// Robin's end of the story played on, then the newcomer given up: the quit stores Robin's end,
// its score row with it, and the next start finds Robin finished and alone. Robin's rename
// played on, then the same newcomer: the quit stores the rename.
TEST_F(KeptWritesPlay, ANewcomerGivenUpLeavesWhatEarlierPlayOnsKeptToBeStored) {
    const struct {
        const char* what;
        const char* road;
        const char* stored;
        const char* rows;
    } roads[] = {
        {"the end of the story", kEndPlayedOn, "Robin / Robin, finished 1", "Robin "},
        {"a rename", kRenamePlayedOn, "Robina / Robina, finished -1", ""},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        port_test::TempFolder scratch;
        const play_run run =
            PlayRoad(scratch.Path(), {"Robin"}, std::string(road.road) + kNewcomerThenQuit);
        const std::string log = ReadAll(run.log);
        EXPECT_TRUE(HasLine(log,
                            "profiles: Nothing of this run is stored: the refused new player was "
                            "given up; its players live in memory until the game ends"))
            << log;
        EXPECT_EQ(StoredPlayers(scratch.Path(), {"finished"}), road.stored) << log;
        EXPECT_EQ(ScoreRows(scratch.Path()), road.rows);
    }
}

// Robin's end played on, then Bea chosen in the players' window and OK (their notices played
// on): the high scores, opened once the disk has room, store the end, and its row is Robin's.
TEST_F(KeptWritesPlay, AnEndStoredAfterAnotherPlayerIsChosenGetsItsPlayersRow) {
    port_test::TempFolder scratch;
    const play_run run = PlayRoad(scratch.Path(), {"Bea", "Robin"}, std::string(kEndPlayedOn) + R"(
200 click main_menu_users
201 wait exists users_window 120
203 click combobox_button
205 click listbox_button0
206 wait exists notice_window 300
208 motion 607 524
209 down left 607 524
210 up left 607 524
211 wait gone notice_window 120
213 click listbox_ok
214 wait exists notice_window 300
216 motion 607 524
217 down left 607 524
218 up left 607 524
219 wait gone notice_window 120
220 wait gone users_window 120
221 mark free
222 wait file FREED 6000
223 wait enabled main_menu_hiscores 900
224 click main_menu_hiscores
225 wait exists hiscore_window 120
226 click hiscore_back
227 wait gone hiscore_window 120
230 click main_menu_quit
231 wait exists quit_verify_window 120
234 click quit_verify_yes
)");
    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log,
                        "windows: What waited unstored was tried again as the high scores "
                        "opened: stored"))
        << log;
    EXPECT_EQ(StoredPlayers(scratch.Path(), {"finished"}), "Bea Robin / Bea, finished -1");
    EXPECT_EQ(ScoreRows(scratch.Path()), "Robin ");
}

// N1 chosen on the full disk and played on, then Back in the players' window, which chooses N0
// again (told, and played on): once the disk has room, the options' commit stores the choice
// made last, and the next start greets N0.
TEST_F(KeptWritesPlay, AChoiceBackToTheStoredPlayerIsTheOneStored) {
    port_test::TempFolder scratch;
    const play_run run = PlayRoad(scratch.Path(), {"N1", "N0"}, R"(pace 30
1 wait enabled main_menu_users 900
4 click main_menu_users
5 wait exists users_window 120
7 mark fill
8 wait file FILLED 6000
10 click combobox_button
12 click listbox_button0
13 wait exists notice_window 300
15 motion 607 524
16 down left 607 524
17 up left 607 524
18 wait gone notice_window 120
20 click users_back
21 wait exists notice_window 300
23 motion 607 524
24 down left 607 524
25 up left 607 524
26 wait gone notice_window 120
27 wait gone users_window 120
33 mark free
34 wait file FREED 6000
36 click main_menu_options
37 wait exists options_window 120
40 click options_mute
43 click options_back
44 wait gone options_window 120
46 click main_menu_quit
47 wait exists quit_verify_window 120
50 click quit_verify_yes
)");
    EXPECT_EQ(StoredPlayers(scratch.Path()), "N1 N0 / N0") << ReadAll(run.log);
}

}  // namespace
