// What the game shows a player once, closed before the player has seen it, played by the real
// program in two starts over one data folder: the close saves the game, and the start that
// resumes it shows the thing again. It counts as seen only once the player has seen it.
//
// The library's film (tests/game/flow/play_library_close_1.txt, then play_library_close_2.txt):
// the glyphex puzzle solved, its way on clicked, and the program closed on the way into the
// library or while the film plays; the resumed game plays the film, which a click skips, and
// the skipped film is seen.
//
// The hall's door hint (play_tutorial_close_1.txt, then play_tutorial_close_2.txt): a new
// player's first visit shows it, and the program is closed under it; the resumed game shows it
// again, and its button answers it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

constexpr const char* kFilmSeen = "[\"library_seen\"]=true,";

// What the player has stored under a key after each of two starts over one folder: the first
// with the options, the second with the same but the script `second`. Empty past a run that did
// not end cleanly, which fails the test.
struct two_starts {
    std::string after_first;
    std::string after_second;
};

two_starts PlayTwice(const fs::path& scratch, play_options options, const std::string& second,
                     const std::string& key) {
    two_starts stored;
    ExpectCleanExit(Play(scratch, options));
    if (testing::Test::HasFatalFailure()) {
        return stored;
    }
    stored.after_first = StoredBytes(scratch, {key})[key];
    options.script = second;
    ExpectCleanExit(Play(scratch, options));
    if (!testing::Test::HasFatalFailure()) {
        stored.after_second = StoredBytes(scratch, {key})[key];
    }
    return stored;
}

struct film_close {
    const char* during;
    // Steps after the click on the way on, their frames counted from it; the last is the
    // desktop's close request.
    std::vector<std::string> steps;
};

void PrintTo(const film_close& close, std::ostream* out) {
    *out << close.during;
}

class FilmClosePlay : public testing::TestWithParam<film_close> {};

// Whichever point of the way the close catches, the saved game comes into the library with its
// film unseen. The curtain fades in over half a second (15 frames) and the level change's save
// follows; then the library loads, which takes the machine's time: a close there lets the load
// end and enters the library, running its entry, before it saves. 24 frames after the click
// that is where the close falls on the machines the tests have run on; a slower one may still
// be saving the level change, and the resumed game then goes on into the library. The close
// while the film plays comes after the entry in any case.
INSTANTIATE_TEST_SUITE_P(PointsOfTheWay, FilmClosePlay,
                         testing::Values(film_close{"the curtain's first frame", {"1 quit"}},
                                         film_close{"the library's loading", {"24 quit"}},
                                         film_close{"the film",
                                                    {"1 wait exists video 1800", "5 quit"}}));

TEST_P(FilmClosePlay, AGameClosedBeforeTheLibrarysFilmEndedPlaysItOnResume) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
    const fs::path source = fs::path(KS50_TEST_DATA).parent_path().parent_path() / "tests" /
                            "game" / "flow" / "play_library_close_1.txt";
    std::string script = ReadAll(source);
    ASSERT_FALSE(script.empty()) << source;
    const int click = LastStepFrame(script);
    for (const std::string& step : GetParam().steps) {
        const size_t space = step.find(' ');
        script +=
            std::to_string(click + std::stoi(step.substr(0, space))) + step.substr(space) + "\n";
    }
    // An absolute path names the script as it is.
    const fs::path closing = fs::path(scratch.Path()) / "closing.txt";
    std::ofstream(closing) << script;
    play_options options;
    options.script = closing.string();
    options.first_scene = "glyphex";
    // The second run's script waits for the film and fails the run when it never comes.
    const two_starts stored = PlayTwice(
        scratch.Path(), options, "tests/game/flow/play_library_close_2.txt", "game_library_lv");
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(stored.after_first.find(kFilmSeen), std::string::npos) << stored.after_first;
    EXPECT_NE(stored.after_second.find(kFilmSeen), std::string::npos)
        << "the skipped film is not seen\n"
        << stored.after_second;
}

TEST(TutorialClosePlay, AGameClosedUnderTheDoorHintShowsItOnResume) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    play_options options;
    // No player: the first start makes one as a player does, with the tutorial on.
    options.player.clear();
    options.script = "tests/game/flow/play_tutorial_close_1.txt";
    options.first_scene = "house";
    // The second run's script waits for the hint and fails the run when it never comes.
    const two_starts stored = PlayTwice(
        scratch.Path(), options, "tests/game/flow/play_tutorial_close_2.txt", "game_house_lv");
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_NE(stored.after_first.find("[\"door_tutorial_due\"]=true,"), std::string::npos)
        << stored.after_first;
    EXPECT_NE(stored.after_second.find("[\"door_tutorial_due\"]=false,"), std::string::npos)
        << stored.after_second;
}

}  // namespace
