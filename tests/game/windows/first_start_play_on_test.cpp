// A first start whose players' file cannot be kept, played headless by the real program as a
// player plays it (tests/data/play/first_start_play_on.txt): the disk refuses the file's making
// and its notice is answered Play on, or the data folder cannot be written and the notice at
// start says so. Play, "Ann" and Return then start the game for a player of this run only; the
// new game saves and the desktop closes the program, with nothing told after the start's
// notice (the script fails the run if the name requester stays or the game never comes, and a
// notice left up would keep the program from closing) and nothing stored.
#include <gtest/gtest.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// A program the superuser starts while this lives gets none of the superuser's capabilities:
// a folder it cannot write binds it as it binds a player. The thread's own stay; the bit that
// withholds them from the programs it starts goes back as this ends.
class started_without_root_powers {
public:
    started_without_root_powers() {
        if (geteuid() != 0) {
            bound_ = true;
            return;
        }
        saved_ = prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
        changed_ = saved_ >= 0 && prctl(PR_SET_SECUREBITS, saved_ | SECBIT_NOROOT, 0, 0, 0) == 0;
        bound_ = changed_;
    }
    ~started_without_root_powers() {
        if (changed_) {
            prctl(PR_SET_SECUREBITS, saved_, 0, 0, 0);
        }
    }
    started_without_root_powers(const started_without_root_powers&) = delete;
    started_without_root_powers& operator=(const started_without_root_powers&) = delete;

    bool Bound() const { return bound_; }

private:
    int saved_ = -1;
    bool changed_ = false;
    bool bound_ = false;
};

// The play script with the notice's button that goes on unsaved, written beside the run.
fs::path ScriptPressing(const fs::path& scratch, const std::string& button) {
    std::string script = ReadAll(fs::path(KS50_TEST_DATA) / "play" / "first_start_play_on.txt");
    const std::string pressed = "click button2";
    const std::size_t at = script.find(pressed);
    if (at != std::string::npos) {
        script.replace(at, pressed.size(), "click " + button);
    }
    const fs::path file = scratch / "first_start_play_on.txt";
    std::ofstream(file) << script;
    return file;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct first_start_case {
    const char* what;
    // The notice's button that goes on unsaved.
    const char* button;
    // The storage fault switch of the run; empty: none.
    const char* storage_fault;
    bool unwritable_folder;
    // Why the log says nothing of the run is stored.
    const char* why;
};

TEST(FirstStartPlayOn, PlayAndANameStartTheGameUnsaved) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    const first_start_case cases[] = {
        {"the making refused, Play on", "button2", "refuse:1", false,
         "the making of the players' file was given up"},
        {"a data folder that cannot be written", "button1", "", true,
         "the players' file could not be opened"},
    };
    for (const first_start_case& c : cases) {
        SCOPED_TRACE(c.what);
        port_test::TempFolder scratch;
        const fs::path folder = fs::path(scratch.Path()) / "data" / "Fenwright" / "Quennary";
        play_options options;
        options.script = ScriptPressing(scratch.Path(), c.button).string();
        options.player.clear();
        options.storage_fault = c.storage_fault;
        play_run run;
        if (c.unwritable_folder) {
            ASSERT_TRUE(fs::create_directories(folder));
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
            const started_without_root_powers bound;
            ASSERT_TRUE(bound.Bound()) << "the program would run with the superuser's powers";
            run = Play(scratch.Path(), options);
        } else {
            run = Play(scratch.Path(), options);
        }
        ExpectCleanExit(run);
        const std::string log = ReadAll(run.log);
        EXPECT_TRUE(HasLine(log, std::string("profiles: Nothing of this run is stored: ") + c.why +
                                     "; its players live in memory until the game ends"))
            << log;
        // The start's own notice, and nothing after it: a write refused later is not told.
        EXPECT_EQ(Count(log, "A save was refused") + Count(log, "Told the player") -
                      Count(log, "Not told"),
                  1)
            << log;
        EXPECT_EQ(Count(log, "could not be stored"), 0) << log;
        EXPECT_TRUE(HasLine(log, "mod_scenes: Saving hall to user data."))
            << "the new game never saved\n"
            << log;
        EXPECT_FALSE(fs::exists(folder / "prefsdb.dat"));
        if (c.unwritable_folder) {
            chmod(folder.c_str(), 0755);
        }
    }
}

}  // namespace
