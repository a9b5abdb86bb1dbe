// A newcomer refused on a really full disk and deleted once it has room again, played headless
// by the real program as a player plays it (tests/data/play/deleted_newcomer.txt). The data
// folder lives on a small file system of its own (a tmpfs mounted in a mount namespace of the
// program's own, which needs no superuser), which the test fills through the program's view of
// it once the menu and the players' window are up, and empties again after the notice was
// answered Play on. Then Dan is deleted and the window closed. Robin is stored alone, or as the
// last of three. The store must name a player it holds as current: the next start greets Robin
// as the first did, and Play plays as Robin at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/prefs/prefs_db.h"
#include "game/flow/profiles.h"
#include "tests/game/support/confined_run.h"
#include "tests/game/support/play_harness.h"
#include "tests/game/windows/welcome_line.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The small file system: room for the players' file, the log and the pictures, and small enough
// to fill at once.
constexpr std::uint64_t kSmallBytes = 16u << 20;
// Mounts it over the data folder ($1) in the namespace, with what the folder held beside it in
// "$1.before", runs the program, and keeps what the run left in "$1.after": the file system
// goes with the namespace when the program ends.
constexpr const char* kMountAndRun =
    "d=\"$1\"; shift\n"
    "mount -t tmpfs -o size=16m tmpfs \"$d\" || exit 97\n"
    "cp -a \"$d.before/.\" \"$d/\" || exit 98\n"
    "\"$@\"; s=$?\n"
    "cp -a \"$d/.\" \"$d.after/\"\n"
    "exit $s\n";

// Whether the started process has ended (it is not reaped: the harness waits for it).
bool Ended(pid_t started) {
    siginfo_t info{};
    return waitid(P_PID, id_t(started), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == started;
}

// Waits until the script's mark `name` is in the marks file; false when the run ended first.
bool AwaitMark(pid_t started, const fs::path& marks, const std::string& name) {
    while (!Ended(started)) {
        if (("\n" + ReadAll(marks)).find("\n" + name + " ") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Fills the small file system at `root` (a path through the program's view of it) with the file
// `filler`; never more than the small file system holds, and nothing at all on any other.
std::string Fill(const fs::path& root, const fs::path& filler) {
    struct statfs info {};
    if (statfs(root.c_str(), &info) != 0 || info.f_type != TMPFS_MAGIC ||
        std::uint64_t(info.f_blocks) * std::uint64_t(info.f_bsize) > kSmallBytes) {
        return "not the small file system at " + root.string();
    }
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return "the filler could not be made";
    }
    const std::vector<char> block(4096, '\0');
    std::uint64_t written = 0;
    while (written <= kSmallBytes && write(fd, block.data(), block.size()) > 0) {
        written += block.size();
    }
    close(fd);
    return written > kSmallBytes ? "the file system did not fill" : "";
}

TEST(DeletedNewcomerPlay, ANewcomerDeletedAfterARefusalLeavesTheStoreNamingAPlayerItHolds) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The full disk is a real one: a green run must have filled it, so a machine that cannot make
    // the namespace fails here rather than passing unseen.
    ASSERT_TRUE(NamespacesWork()) << kNamespacesNeeded;
    // Robin alone, and Robin the last of three: the newcomer's index past them all either way.
    const std::vector<std::vector<std::string>> stores = {{"Robin"}, {"Ann", "Bob", "Robin"}};
    for (const std::vector<std::string>& made : stores) {
        std::string names;
        for (const std::string& name : made) {
            names += name + " ";
        }
        SCOPED_TRACE(names);
        port_test::TempFolder scratch_folder;
        const fs::path scratch = scratch_folder.Path();
        for (const std::string& name : made) {
            ASSERT_TRUE(MakePlayer(scratch, name));
        }
        const fs::path data = scratch / "data";
        fs::rename(data, scratch / "data.before");
        fs::create_directories(data);
        fs::create_directories(scratch / "data.after");

        const fs::path filled = scratch / "filled";
        const fs::path freed = scratch / "freed";
        std::string script = ReadAll(fs::path(KS50_TEST_DATA) / "play" / "deleted_newcomer.txt");
        for (const auto& [word, path] : {std::pair{"FILLED", filled}, std::pair{"FREED", freed}}) {
            script.replace(script.find(std::string(" ") + word + " "), std::string(word).size() + 2,
                           " " + path.string() + " ");
        }
        const fs::path first_script = scratch / "deleted_newcomer.txt";
        std::ofstream(first_script) << script;

        play_options options;
        options.script = first_script.string();
        options.player.clear();
        options.marks = scratch / "marks.txt";
        options.wrapper = {"unshare", "-rm", "sh", "-c", kMountAndRun, "sh", data.string()};
        std::string trouble;
        options.beside = [&](pid_t started) {
            const fs::path root =
                fs::path("/proc") / std::to_string(started) / "root" / data.relative_path();
            if (!AwaitMark(started, options.marks, "players_up")) {
                return;
            }
            trouble = Fill(root, root / "filler");
            if (!trouble.empty()) {
                return;
            }
            std::ofstream(filled).put('\n');
            if (!AwaitMark(started, options.marks, "played_on")) {
                return;
            }
            fs::remove(root / "filler");
            std::ofstream(freed).put('\n');
        };
        const play_run first = Play(scratch, options);
        fs::remove(data);
        fs::rename(scratch / "data.after", data);
        ASSERT_EQ(trouble, "");
        ExpectCleanExit(first);
        const std::string log = ReadAll(first.log);
        EXPECT_TRUE(HasLine(log,
                            "profiles: Nothing of this run is stored: the refused new player was "
                            "given up; its players live in memory until the game ends"))
            << log;
        EXPECT_EQ(StoredPlayers(scratch, {"game_saved_data"}),
                  names + "/ Robin, game_saved_data -1");

        // The next start, on a disk with room: the menu greets Robin, and Play starts Robin's
        // game at once (a name asked for would keep the game from coming, and fail the script).
        const fs::path next_script = scratch / "next_start.txt";
        std::ofstream(next_script) << "pace 30\n1 wait enabled main_menu_play 900\n"
                                      "40 capture menu_next\n41 click main_menu_play\n"
                                      "42 wait exists game_window 900\n46 quit\n";
        play_options next;
        next.script = next_script.string();
        next.player.clear();
        const play_run second = Play(scratch, next);
        ExpectCleanExit(second);
        ExpectSameWelcome(first.folder / "menu_before.png", second.folder / "menu_next.png");
        EXPECT_EQ(StoredPlayers(scratch, {"game_saved_data"}),
                  names + "/ Robin, game_saved_data 1");
    }
}

// A store left naming as current a player it does not hold (by a build before this one): the
// start takes it for no current player, and Play asks for a name, as at a first start, instead
// of starting a game saved for nobody.
TEST(DeletedNewcomerPlay, AStartWhoseCurrentPlayerIsNotThereAsksForAName) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch_folder;
    const fs::path scratch = scratch_folder.Path();
    ASSERT_TRUE(MakePlayer(scratch, "Robin"));
    ASSERT_TRUE(WithPlayers(scratch, [](profiles& players) {
        players.database()->SetInt(profiles::kCurrentUserKey, 1, KS50::TPrefsDB::kGlobals, true);
        return players.database()->Commit();
    }));
    const fs::path script = scratch / "play.txt";
    std::ofstream(script) << "pace 30\n1 wait enabled main_menu_play 900\n4 click main_menu_play\n"
                             "5 wait exists name_edit 300\n8 quit\n";
    play_options options;
    options.script = script.string();
    options.player.clear();
    ExpectCleanExit(Play(scratch, options));
}

}  // namespace
