// Closing the program while a level loads, played by the real program (tools/
// play_close_loading.txt): the load ends and its scene is entered, the game is saved once
// (three closes do not start it over), the marker of a running save is gone, and the program
// quits cleanly only after the save.
//
// Closing it on the way of a level change (tests/game/flow/play_hatch_close_1.txt, closed
// some frames after the garden's hatch is clicked) and playing on from a new start
// (play_hatch_close_2.txt): the change is carried out once, from where the close caught it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ClosePlay, ClosingWhileALevelLoadsEntersItSavesItOnceAndThenQuits) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
    play_options options;
    options.script = "tools/play_close_loading.txt";
    options.first_scene = "save_a";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(run.log);
    EXPECT_TRUE(HasLine(log, "board: Going to scene saveA1 (executing on_enter)")) << log;
    const std::string saved = StoredBytes(scratch.Path(), {"game_spec"})["game_spec"];
    EXPECT_NE(saved.find("saveA1"), std::string::npos) << "the close did not save\n" << saved;
    EXPECT_FALSE(fs::exists(run.folder / "we_are_saving")) << "a save never ended";
    EXPECT_EQ(Count(log, "mod_scenes: Saving saveA1 to user data."), 1u)
        << "the save ran more than once\n"
        << log;
}

// The scenes saved, in order, from the log's line `from` up to its line `to`.
std::string ScenesSavedBetween(const std::string& log, const std::string& from,
                               const std::string& to) {
    const std::string before = "mod_scenes: Saving ";
    const std::string after = " to user data.";
    std::istringstream lines(log);
    std::string line;
    std::string saved;
    bool inside = false;
    while (std::getline(lines, line) && line != to) {
        inside = inside || line == from;
        if (inside && line.rfind(before, 0) == 0 && line.size() > before.size() + after.size()) {
            saved += line.substr(before.size(), line.size() - before.size() - after.size()) + " ";
        }
    }
    return saved;
}

// The flow states a close's save may store: "end" while the curtain fades in, "start" once the
// garden is left.
constexpr const char* kSavedEnd = "[\"state\"]=2,";
constexpr const char* kSavedStart = "[\"state\"]=3,";

struct close_point {
    // The close request comes this many frames after the click's last step.
    int frames_after_click;
    const char* during;
    // The states the close's save may have stored.
    std::vector<const char*> saved_states;
};

void PrintTo(const close_point& point, std::ostream* out) {
    *out << point.frames_after_click << " frames after the click, " << point.during;
}

class HatchClosePlay : public testing::TestWithParam<close_point> {};

// The curtain fades in over half a second, 15 frames at the script's 30 frames a second; as it
// ends, the garden is left and the level change's save begins. The game's clock counts whole
// milliseconds, so the frames last 33 or 34 of them, and where the half second falls among the
// curtain's sums depends on how many frames the waits before took: the fade ends on its 15th or
// 16th frame, and a close on its last frame finds either state. Each frame before stores what
// the first does.
INSTANTIATE_TEST_SUITE_P(
    FramesOfTheFade, HatchClosePlay,
    testing::Values(close_point{1, "the curtain's first frame", {kSavedEnd}},
                    close_point{15, "the curtain's last frame", {kSavedEnd, kSavedStart}},
                    close_point{16, "the level change's save under way", {kSavedStart}}));

TEST_P(HatchClosePlay, ALevelChangeClosedOnItsWayResumesAsOneChange) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
    const fs::path source = fs::path(KS50_TEST_DATA).parent_path().parent_path() / "tests" /
                            "game" / "flow" / "play_hatch_close_1.txt";
    std::string script = ReadAll(source);
    ASSERT_FALSE(script.empty()) << source;
    script += std::to_string(LastStepFrame(script) + GetParam().frames_after_click) + " quit\n";
    // An absolute path names the script as it is.
    const fs::path closing = fs::path(scratch.Path()) / "closing.txt";
    std::ofstream(closing) << script;
    play_options options;
    options.script = closing.string();
    options.first_scene = "house";
    const play_run one = Play(scratch.Path(), options);
    ExpectCleanExit(one);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_FALSE(HasLine(ReadAll(one.log), "board: Going to scene cellar (executing on_enter)"))
        << "the cellar was entered before the close";
    const std::string state = StoredBytes(scratch.Path(), {"game_state"})["game_state"];
    const std::vector<const char*>& states = GetParam().saved_states;
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [&state](const char* saved) {
        return state.find(saved) != std::string::npos;
    })) << state;

    options.script = "tests/game/flow/play_hatch_close_2.txt";
    const play_run two = Play(scratch.Path(), options);
    ExpectCleanExit(two);
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(two.log);
    EXPECT_FALSE(HasLine(log, "board: Going to scene garden (executing on_enter)")) << log;
    EXPECT_EQ(Count(log, "board: Going to scene cellar (executing on_enter)"), 1u) << log;
    // The cellar's level alone is loaded: the way on saves it and nothing of the house.
    EXPECT_EQ(ScenesSavedBetween(log, "board: Going to scene cellar (executing on_enter)",
                                 "board: Going to scene items_demo (executing on_enter)"),
              "cellar ")
        << log;
    std::map<std::string, std::string> stored =
        StoredBytes(scratch.Path(), {"game_house_lv", "game_cellar_lv"});
    EXPECT_NE(stored["game_house_lv"].find("[\"garden_visits\"]=1,"), std::string::npos)
        << stored["game_house_lv"];
    EXPECT_NE(stored["game_cellar_lv"].find("[\"cellar_visits\"]=1,"), std::string::npos)
        << stored["game_cellar_lv"];
}

}  // namespace
