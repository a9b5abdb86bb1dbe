// Starts that cannot store anything, played headless by the real program as a player plays
// them. A players' file that can only be read, or a disk already full at the start: the notice
// at start says that nothing will be saved, answered OK; then Play, the road to the end of the
// story (tests/game/flow/play_end_road.txt), the summary, the credits and Quit. The data folder,
// made by a first start as a player's is (the players' file, the volumes), holds after the run
// exactly the files and bytes it held before, the debug log aside: no companion of the players'
// file, no score table, nothing of the run. And a data home that cannot be made (a link to a
// folder that is not there): the notice and the log name the folder the game tried.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/game/support/confined_run.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

std::string Names(const std::map<std::string, std::string>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) {
        names += name + " ";
    }
    return names;
}

// The notice at start answered OK, then the road to the end of the story and Quit.
fs::path RoadAfterTheNotice(const fs::path& scratch) {
    const fs::path file = scratch / "unsaved_road.txt";
    std::ofstream(file) << "pace 30\n1 wait exists notice_window 900\n4 click button1\n"
                           "5 wait gone notice_window 300\n"
                        << ReadAll(fs::path(KS50_TEST_DATA) / ".." / "game" / "flow" /
                                   "play_end_road.txt");
    return file;
}

// Mounts a small file system over the data folder ($1) in a mount namespace of the program's
// own, with what the folder held, fills it to the last byte, runs the program, and keeps what
// the run left (the filler taken out) in "$1.after".
constexpr const char* kMountFullAndRun =
    "d=\"$1\"; shift\n"
    "mount -t tmpfs -o size=16m tmpfs \"$d\" || exit 97\n"
    "cp -a \"$d.before/.\" \"$d/\" || exit 98\n"
    "dd if=/dev/zero of=\"$d/.filler\" bs=4096 2>/dev/null\n"
    "\"$@\"; s=$?\n"
    "rm -f \"$d/.filler\"\n"
    "cp -a \"$d/.\" \"$d.after/\"\n"
    "exit $s\n";

enum class unsaved_start { kReadOnlyFile, kFullDisk };

TEST(UnsavedFolderPlay, AnUnsavedRunPlayedToTheEndLeavesTheDataFolderAsItWas) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    // The full disk is a real one: a machine that cannot make it fails here.
    ASSERT_TRUE(NamespacesWork()) << kNamespacesNeeded;
    const struct {
        const char* what;
        unsaved_start start;
    } cases[] = {
        {"a players' file that can only be read", unsaved_start::kReadOnlyFile},
        {"a disk full at the start", unsaved_start::kFullDisk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        port_test::TempFolder scratch_folder;
        const fs::path scratch = scratch_folder.Path();
        const fs::path data = scratch / "data";
        const fs::path folder = data / "Fenwright" / "Quennary";
        // A first start as Ann, to the menu and closed: the folder a player's start leaves.
        const fs::path first = scratch / "first.txt";
        std::ofstream(first) << "pace 30\n1 wait enabled main_menu_play 900\n10 quit\n";
        play_options start;
        start.script = first.string();
        start.player = "Ann";
        ExpectCleanExit(Play(scratch, start));
        const std::map<std::string, std::string> before = FilesOf(folder);
        ASSERT_TRUE(before.count("prefsdb.dat")) << Names(before);

        play_options options;
        options.script = RoadAfterTheNotice(scratch).string();
        options.first_scene = "save_a";
        options.player.clear();
        options.limit = std::chrono::seconds(240);
        play_run run;
        if (c.start == unsaved_start::kReadOnlyFile) {
            ASSERT_EQ(chmod((folder / "prefsdb.dat").c_str(), 0444), 0);
            const started_without_root_powers bound;
            ASSERT_TRUE(bound.Bound()) << "the program would run with the superuser's powers";
            run = Play(scratch, options);
            chmod((folder / "prefsdb.dat").c_str(), 0644);
        } else {
            fs::rename(data, scratch / "data.before");
            fs::create_directories(data);
            fs::create_directories(scratch / "data.after");
            options.wrapper = {"unshare", "-rm", "sh", "-c", kMountFullAndRun, "sh", data.string()};
            run = Play(scratch, options);
            fs::remove(data);
            fs::rename(scratch / "data.after", data);
        }
        ExpectCleanExit(run);
        const std::string log = ReadAll(run.log);
        EXPECT_TRUE(HasLine(log,
                            "profiles: Nothing of this run is stored: the players' file can only "
                            "be read; its players live in memory until the game ends"))
            << log;
        EXPECT_TRUE(
            HasLine(log, "pers: Told the player: progress cannot be saved in " + folder.string()))
            << log;
        const std::map<std::string, std::string> after = FilesOf(folder);
        EXPECT_EQ(Names(after), Names(before));
        EXPECT_TRUE(after == before) << "a file of the unsaved run changed";
        EXPECT_EQ(StoredPlayers(scratch), "Ann / Ann");
    }
}

// The data home a link to a folder that is not there: the folder cannot be made, and the notice
// at start, and the log, name the folder the game tried; nothing is made where the link
// points.
TEST(UnsavedFolderPlay, ADataHomeThatCannotBeMadeIsNamedInTheNotice) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch_folder;
    const fs::path scratch = scratch_folder.Path();
    fs::create_directory_symlink(scratch / "missing", scratch / "data");
    const fs::path script = scratch / "notice.txt";
    std::ofstream(script) << "pace 30\n1 wait exists notice_window 900\n4 click button1\n"
                             "5 wait gone notice_window 300\n6 wait enabled main_menu_play 900\n"
                             "10 quit\n";
    play_options options;
    options.script = script.string();
    options.player.clear();
    const play_run run = Play(scratch, options);
    ExpectCleanExit(run);
    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "pers: Told the player: progress cannot be saved in " +
                                 (scratch / "data" / "Fenwright" / "Quennary").string()))
        << log;
    EXPECT_FALSE(fs::exists(scratch / "missing"));
}

}  // namespace
