// The system ends the game (SIGTERM at its shutdown, SIGINT from a terminal) while the main loop
// never comes back: a frame stuck in native code, as a script frozen in a native loop leaves it.
// The program still ends, by itself, saying on standard error and in its log that it ended
// without its main loop, with the status a shell gives a program the signal ended; the players'
// file stays as last committed. A close under way on a slow disk is not such a frame: its save
// holds the main loop as long as the disk takes, and only the bound of the whole close ends it.
// The game runs in a child of the test, so that its end is not the test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/files/storage_faults.h"
#include "core/settings/settings.h"
#include "game/flow/game_board.h"
#include "game/flow/profiles.h"
#include "game/flow/score_system.h"
#include "game/windows/game_entry.h"
#include "platform/system_end.h"
#include "tests/game/support/game_run.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/support/window_press.h"
#include "tests/hang_bound.h"
#include "tests/platform/wiring/run_fixture.h"
#include "tests/port/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The frames drawn before the one that never ends: the menu is up by then.
constexpr int kFramesBeforeStuck = 30;

// The file the child writes as its frame sticks (the framework calls plain functions).
std::string& StuckMark() {
    static std::string mark;
    return mark;
}

// A new player made in the menu, committed; then a frame that does not come back: native code
// that neither returns nor looks at anything.
void DrawThenStick() {
    game_draw();
    if (game_test::FramesDrawn() + 1 < kFramesBeforeStuck) {
        return;
    }
    profiles::get().add_user("Bob");
    std::ofstream(StuckMark()) << "stuck\n";
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// The run whose close a slow disk holds (the framework calls plain functions, and the storage
// hook asks on the writing thread).
struct slow_close {
    std::chrono::seconds slowed{0};
    bool played = false;
    bool signalled = false;
    std::atomic<bool> slept{false};
};

slow_close& SlowClose() {
    static slow_close run;
    return run;
}

// The first write of stored data after the signal is made `slowed` later: a disk whose sync
// takes that long.
bool SlowTheFirstWriteAfterTheSignal(long long /*n*/, const char* /*what*/) {
    if (KS50::TSystemEnd::Asked() != 0 && !SlowClose().slept.exchange(true)) {
        std::this_thread::sleep_for(SlowClose().slowed);
    }
    return false;
}

// Play; once a scene runs, nothing is being saved and the play clock has passed a second and a
// half, the disk turns slow and the system ends the program: the close saves the game, with the
// time played in the save's commit.
void DrawPlayThenEndOnASlowDisk() {
    game_draw();
    slow_close& run = SlowClose();
    win_game* game = game_test::GameWindow();
    if (game == nullptr) {
        KS50::TWindow* menu = game_test::FindUnderRoot("menu_window");
        if (menu != nullptr && !run.played) {
            run.played = game_test::Press(menu, "main_menu_play");
        }
        return;
    }
    // A new player's first scene opens with the tutorial's hint, read as a player reads it.
    if (KS50::TWindow* tutorial = game_test::FindUnderRoot("game_req_tutorial_window")) {
        game_test::Press(tutorial, "button1");
        return;
    }
    game_board* board = game->board_get();
    game_score_system* score = game_score_system_get();
    if (run.signalled || board == nullptr || board->pers.busy() ||
        board->pers_status != pers_manager::kIdle || board->current_scene_name().IsEmpty() ||
        board->transition_curtain.is_visible() || score == nullptr ||
        score->play_clock_ms() < 1500) {
        return;
    }
    run.signalled = true;
    KS50::SetStorageFaultChooser(&SlowTheFirstWriteAfterTheSignal);
    kill(getpid(), SIGTERM);
}

struct SystemEnd : wiring_test::FrameworkRun {
    void SetUp() override {
        FrameworkRun::SetUp();
        // The players' folder where the test's own reader finds it.
        setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        StuckMark() = scratch / "stuck";
        // The game's identity, which names its data folder, and its folder, which names its
        // installation among the players', as the program starts with them.
        set_framework_context();
        std::error_code error;
        KS50::TSettings::Set(
            "programdir",
            (fs::canonical(KS50_TEST_BINARY_DIR "/quennary", error).parent_path().string() + "/")
                .c_str());
    }
    void TearDown() override {
        FrameworkRun::TearDown();
        KS50::TSettings::Clear();
    }

    // The game in a child, drawing with `draw`: its status (-1: it did not end by exit), its
    // standard error and its log. With a `signal`, the child is sent it once its frame sticks;
    // without, the child ends by itself.
    int GameInAChild(void (*draw)(), int signal, std::string* errors, std::string* log) {
        const fs::path error_file = scratch / "stderr.txt";
        const pid_t child = fork();
        if (child < 0) {
            return -1;
        }
        if (child == 0) {
            const int file = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, STDERR_FILENO);
            std::_Exit(game_test::RunGame({"--multiple", nullptr, draw}));
        }
        int status = 0;
        bool ended = false;
        const bool stuck = ks50_testing::WaitUntil(
            [&] {
                ended = waitpid(child, &status, WNOHANG) == child;
                return ended || (signal != 0 && fs::exists(StuckMark()));
            },
            std::chrono::milliseconds(20));
        if (stuck && !ended) {
            kill(child, signal);
            ended =
                ks50_testing::WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; },
                                        std::chrono::milliseconds(20));
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        *errors = play_test::ReadAll(error_file);
        *log = play_test::ReadAll(scratch / "data/Fenwright/Quennary/logfile.txt");
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    port_test::TempFolder folder;
    const fs::path scratch = folder.Path();
};

TEST_F(SystemEnd, ASignalEndsTheProgramWhoseMainLoopNeverComesBack) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    ASSERT_TRUE(play_test::MakePlayer(scratch, "Ann"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(StuckMark());
        std::string errors;
        std::string log;
        const int status = GameInAChild(&DrawThenStick, c.signal, &errors, &log);
        EXPECT_EQ(status, KS50::TSystemEnd::ExitCodeFor(c.signal)) << errors << log;
        const std::string told = std::string(c.name) + ": the main loop did not come back for " +
                                 std::to_string(KS50::TSystemEnd::kMainLoopAway.count()) +
                                 " s; the program ends now, its stored data as last committed";
        EXPECT_NE(errors.find("quennary: " + told + "\n"), std::string::npos) << errors;
        EXPECT_NE(log.find(told), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(c.name) + ": the system asks the program to end"),
                  std::string::npos)
            << log;
        // The players' file opens as it was last committed: the player made before the frame
        // stuck, current.
        std::string players;
        ASSERT_TRUE(play_test::WithPlayers(scratch, [&players](profiles&) {
            for (int i = 0; i < profiles::num_users(); ++i) {
                players += std::string(profiles::user_name(i).CStr()) + " ";
            }
            players += "current " + std::string(profiles::current_user_name().CStr());
            return true;
        }));
        EXPECT_EQ(players, "Ann Bob current Bob");
        ASSERT_TRUE(play_test::WithPlayers(scratch, [](profiles& players) {
            players.delete_user(1);
            return profiles::num_users() == 1;
        }));
    }
}

// The system ends the program a while into a game, and the disk takes its time over the close's
// save: a sync of more seconds than a frozen main loop is given. The close is under way, so the
// save is not cut: it is stored, the time played with it, and the program ends by its main loop.
// A disk slower than the whole close's bound still does not hold the program past it: it ends
// then, saying so, with the store as last committed.
TEST_F(SystemEnd, TheClosesSaveOnASlowDiskIsHeldOnlyByTheWholeClosesBound) {
    const struct {
        const char* name;
        std::chrono::seconds slowed;
        int status;
    } cases[] = {
        {"slower than a frame may be", KS50::TSystemEnd::kMainLoopAway + std::chrono::seconds(1),
         0},
        {"slower than the whole close", KS50::TSystemEnd::kLongestClose * 2,
         KS50::TSystemEnd::ExitCodeFor(SIGTERM)},
    };
    ASSERT_TRUE(play_test::MakePlayer(scratch, "Ann"));
    const auto stored = [this](const char* key) {
        int value = -2;
        play_test::WithPlayers(scratch, [&value, key](profiles&) {
            value = profiles::get_user_int(key, -1);
            return true;
        });
        return value;
    };
    // The level a new game starts in, as the program reads it from its settings file.
    KS50::TSettings::Set(win_game::kFirstSceneSetting, "house");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int played_before = stored("time_played");
        SlowClose().slowed = c.slowed;
        // The storage hook's file layer is chosen as the players' file opens: armed, with room.
        KS50::SetStorageFault("full:1000000000");
        std::string errors;
        std::string log;
        const int status = GameInAChild(&DrawPlayThenEndOnASlowDisk, 0, &errors, &log);
        KS50::SetStorageFault("");
        EXPECT_EQ(status, c.status) << errors << log;
        EXPECT_EQ(errors.find("the main loop did not come back"), std::string::npos) << errors;
        if (c.status == 0) {
            EXPECT_EQ(stored("game_pers_saved_game"), 1);
            EXPECT_GT(stored("time_played"), std::max(played_before, 0));
        } else {
            const std::string told = "SIGTERM: the close did not end the program within " +
                                     std::to_string(KS50::TSystemEnd::kLongestClose.count()) +
                                     " s; the program ends now, its stored data as last committed";
            EXPECT_NE(errors.find("quennary: " + told + "\n"), std::string::npos) << errors;
            EXPECT_EQ(stored("time_played"), played_before);
        }
    }
}

}  // namespace
