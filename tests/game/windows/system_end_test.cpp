// The system ends the game (SIGTERM at its shutdown, SIGINT from a terminal) while the main loop
// never comes back: a frame stuck in native code, as a script frozen in a native loop leaves it.
// The program still ends, by itself, saying on standard error and in its log that it ended
// without its main loop, with the status a shell gives a program the signal ended; the players'
// file stays as last committed. The game runs in a child of the test, so that its end is not
// the test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/settings/settings.h"
#include "game/flow/profiles.h"
#include "game/windows/game_entry.h"
#include "platform/system_end.h"
#include "tests/game/support/game_run.h"
#include "tests/game/support/play_harness.h"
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

    // The game in a child, stuck at its frame, ended by `signal`: its status (-1: it did not
    // end by exit), its standard error and its log.
    int EndStuckGame(int signal, std::string* errors, std::string* log) {
        const fs::path error_file = scratch / "stderr.txt";
        const pid_t child = fork();
        if (child < 0) {
            return -1;
        }
        if (child == 0) {
            const int file = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, STDERR_FILENO);
            game_test::RunGame({"--multiple", nullptr, &DrawThenStick});
            std::_Exit(99);  // the stuck frame came back: never
        }
        int status = 0;
        bool ended = false;
        const bool stuck = ks50_testing::WaitUntil(
            [&] {
                ended = waitpid(child, &status, WNOHANG) == child;
                return ended || fs::exists(StuckMark());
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
        const int status = EndStuckGame(c.signal, &errors, &log);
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

}  // namespace
