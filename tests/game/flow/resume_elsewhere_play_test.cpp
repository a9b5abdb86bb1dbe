// A saved game whose scene the game no longer has, played by the real program as a player plays
// it, without cheats. The first run plays a new game into the study (the lever pulled: the
// level's table notes it, the key in the inventory) and is closed there, which saves. Its save
// is then made one of an older version of the game, whose study was named otherwise: the saved
// list, the current scene and the study's stored changes under that name. Play then goes into
// the study (the level's first scene) as the level starts it, in time, the key still in the
// inventory; the player goes through its door into the shed and back, and the close saves. The
// next Play comes back to the study. Then the saved current scene is one the game never had and
// the list spells the study 2,000 ways: Play goes into the study once more, having made each
// scene once, as many as a clean resume.
//
// Then the game's data as an update leaves it with the study's folder gone, its level still
// naming it: each of two resumes goes into the shed, where the player can play, with the key;
// the shed's door back to the study leaves the player in the shed, and the study's stored
// changes stay as the player left them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/flow/profiles.h"
#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

constexpr rgb kStudy{60, 120, 110};
constexpr rgb kLamp{250, 240, 110};
constexpr rgb kRed{210, 50, 50};
constexpr rgb kKey{220, 190, 60};
constexpr rgb kShed{160, 150, 110};

// The stored texts of the current player: read, and written as the game would have.
std::string StoredText(const fs::path& scratch, const std::string& key) {
    const std::map<std::string, std::string> texts = StoredBytes(scratch, {key});
    auto found = texts.find(key);
    return found != texts.end() ? found->second : std::string();
}

bool Store(const fs::path& scratch, const std::map<std::string, std::string>& texts) {
    return WithPlayers(scratch, [&texts](profiles&) {
        for (const auto& [key, text] : texts) {
            profiles::set_user_bytes(key.c_str(), text.data(), static_cast<int>(text.size()));
        }
        return profiles::current_user() >= 0;
    });
}

int Lines(const std::string& log, const std::string& line) {
    int count = 0;
    std::istringstream lines(log);
    for (std::string each; std::getline(lines, each);) {
        count += each == line ? 1 : 0;
    }
    return count;
}

// Seconds from the press of Play to the study's first frame drawn, by the run's marks; -1
// without them.
double PlayToStudy(const fs::path& marks) {
    std::ifstream in(marks);
    double play = -1;
    std::string name;
    double nanoseconds = 0;
    long frames = 0;
    while (in >> name >> nanoseconds >> frames) {
        if (name == "play" && play < 0) {
            play = nanoseconds;
        } else if (name == "drawn_saveB1" && play >= 0) {
            return (nanoseconds - play) / 1e9;
        }
    }
    return -1;
}

// The run's resume went into the study as its level starts it, the key in the inventory.
void ExpectStudyAsTheLevelStartsIt(const play_run& run, const char* what) {
    ExpectCleanExit(run);
    const picture shot(run.folder / "resumed.png");
    ASSERT_TRUE(shot.read()) << what;
    for (const auto& [x, y, colour] : std::vector<std::tuple<int, int, rgb>>{
             {100, 100, kStudy}, {850, 200, kLamp}, {512, 120, kRed}, {106, 718, kKey}}) {
        EXPECT_TRUE(near(shot.at(x, y), colour, 8))
            << what << " at (" << x << ", " << y << "): " << text(shot.at(x, y));
    }
}

// The first run: a new game played into the study and closed there, which saves.
void PlayIntoTheStudy(const fs::path& scratch) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    ASSERT_TRUE(MakePlayer(scratch, "Tester"));
    play_options first;
    first.script = "tools/play_resume_elsewhere_1.txt";
    first.first_scene = "save_a";
    ExpectCleanExit(Play(scratch, first));
}

TEST(ResumeElsewherePlay, AGameSavedInASceneTheGameNoLongerHasResumesInItsLevelTwice) {
    port_test::TempFolder scratch;
    PlayIntoTheStudy(scratch.Path());
    if (HasFatalFailure()) {
        return;
    }
    const std::string spec = StoredText(scratch.Path(), "game_spec");
    const std::string study = StoredText(scratch.Path(), "game_saveB1");
    ASSERT_NE(spec.find("\"saveB1\""), std::string::npos) << spec;
    ASSERT_FALSE(study.empty());

    // The save as an older version of the game made it, the study named "study_old".
    std::string renamed = spec;
    for (size_t at = renamed.find("saveB1"); at != std::string::npos;
         at = renamed.find("saveB1", at)) {
        renamed.replace(at, 6, "study_old");
    }
    ASSERT_TRUE(Store(scratch.Path(),
                      {{"game_spec", renamed}, {"game_study_old", study}, {"game_saveB1", ""}}));

    // Each resume as a player starts the game: the settings' own first level.
    play_options resume;
    resume.script = "tools/play_resume_elsewhere_2.txt";
    resume.marks = fs::path(scratch.Path()) / "marks.txt";
    const play_run once = Play(scratch.Path(), resume);
    const double once_time = PlayToStudy(resume.marks);
    ExpectStudyAsTheLevelStartsIt(once, "the first resume");
    const std::string once_log = ReadAll(once.log);
    EXPECT_TRUE(HasLine(once_log,
                        "mod_scenes: Saved current scene \"study_old\" is none of the scenes "
                        "loaded: the game resumes in saveB1"))
        << once_log;
    EXPECT_TRUE(HasLine(once_log, "board: Going to scene saveB1 (executing on_enter)")) << once_log;
    const std::string saved = StoredText(scratch.Path(), "game_spec");
    EXPECT_NE(saved.find("[\"current_scene\"]=\"saveB1\""), std::string::npos) << saved;
    EXPECT_NE(StoredText(scratch.Path(), "game_save_b_lv").find("lever_pulled"), std::string::npos);

    fs::remove(resume.marks);
    const play_run twice = Play(scratch.Path(), resume);
    const double twice_time = PlayToStudy(resume.marks);
    ExpectStudyAsTheLevelStartsIt(twice, "the second resume");
    const std::string twice_log = ReadAll(twice.log);
    EXPECT_TRUE(HasLine(twice_log, "board: Going to scene saveB1")) << twice_log;
    const int clean_scripts = Lines(twice_log, "mod_scenes: Loading script saveB1 from game.") +
                              Lines(twice_log, "mod_scenes: Loading script saveB2 from game.");

    // No scene to resume in, and the study spelt 2,000 ways (beside the shed).
    std::string list;
    for (int i = 0; i < 2000; ++i) {
        std::string spelt = "saveb1";
        for (size_t letter = 0; letter < spelt.size(); ++letter) {
            if (((1 + i % 31) & (1 << letter)) != 0 && spelt[letter] >= 'a') {
                spelt[letter] = static_cast<char>(spelt[letter] - 'a' + 'A');
            }
        }
        list += "'" + spelt + "', ";
    }
    ASSERT_TRUE(Store(scratch.Path(),
                      {{"game_spec", "game_spec = { block_amount = 0, scenes = { " + list +
                                         "'saveB2' }, current_scene = 'observatory_stairs' }\n"}}));
    fs::remove(resume.marks);
    const play_run spelt = Play(scratch.Path(), resume);
    const double spelt_time = PlayToStudy(resume.marks);
    ExpectStudyAsTheLevelStartsIt(spelt, "the resume of the spellings");
    const std::string spelt_log = ReadAll(spelt.log);
    EXPECT_EQ(Lines(spelt_log, "mod_scenes: Loading script saveB1 from game.") +
                  Lines(spelt_log, "mod_scenes: Loading script saveB2 from game."),
              clean_scripts)
        << spelt_log;
    EXPECT_TRUE(HasLine(spelt_log, "mod_scenes: Scene saveB1 is listed 2000 times: it loads once"))
        << spelt_log;
    // Saved again, the outline is the one a clean game saves.
    EXPECT_EQ(StoredText(scratch.Path(), "game_spec"), saved);
    // The times are the machine's: told, never judged.
    std::printf(
        "[ resumes ] Play to the study drawn: renamed %.2f s, again %.2f s, 2,000 "
        "spellings %.2f s (whole runs %.1f s, %.1f s, %.1f s)\n",
        once_time, twice_time, spelt_time, once.seconds, twice.seconds, spelt.seconds);
}

// The game's data as the program plays it, copied without the scene folder.
bool CopyAssetsWithout(const fs::path& to, const std::string& scene) {
    std::error_code error;
    const fs::path from = fs::canonical(KS50_TEST_BINARY_DIR "/assets", error);
    if (error) {
        return false;
    }
    fs::create_directories(to, error);
    fs::copy(from, to, fs::copy_options::recursive, error);
    return !error && fs::remove_all(to / "scenes" / scene, error) > 0 && !error;
}

TEST(ResumeElsewherePlay, AGameSavedInASceneWhoseFolderIsGoneResumesWhereThePlayerCanPlayTwice) {
    port_test::TempFolder scratch;
    PlayIntoTheStudy(scratch.Path());
    if (HasFatalFailure()) {
        return;
    }
    const std::string study = StoredText(scratch.Path(), "game_saveB1");
    ASSERT_FALSE(study.empty());
    ASSERT_NE(StoredText(scratch.Path(), "game_spec").find("[\"current_scene\"]=\"saveB1\""),
              std::string::npos);

    const fs::path updated = fs::path(scratch.Path()) / "updated";
    ASSERT_TRUE(CopyAssetsWithout(updated / "assets", "saveB1"));
    play_options resume;
    resume.script = "tests/game/flow/play_resume_gone.txt";
    resume.working_folder = updated;
    for (const char* which : {"the first resume", "the second resume"}) {
        SCOPED_TRACE(which);
        const play_run run = Play(scratch.Path(), resume);
        ExpectCleanExit(run);
        const std::string log = ReadAll(run.log);
        for (const char* name : {"resumed.png", "after_door.png"}) {
            const picture shot(run.folder / name);
            ASSERT_TRUE(shot.read()) << name;
            EXPECT_TRUE(near(shot.at(100, 100), kShed, 8))
                << name << ": " << text(shot.at(100, 100));
            EXPECT_TRUE(near(shot.at(106, 718), kKey, 8))
                << name << ": " << text(shot.at(106, 718));
        }
        EXPECT_TRUE(HasLine(log,
                            "mod_scenes: Scene script scenes/saveB1/scene.lua did not run; the "
                            "scene loads empty"))
            << log;
        EXPECT_EQ(HasLine(log, "board: Scene \"saveB1\" loaded empty: the game goes on in saveB2"),
                  which == std::string("the first resume"))
            << log;
        EXPECT_TRUE(HasLine(log,
                            "board: Scene change to \"saveB1\" refused: its script did not run or "
                            "is missing, and the player stays"))
            << log;
        EXPECT_EQ(log.find("board: Going to scene saveB1"), std::string::npos) << log;
        EXPECT_NE(StoredText(scratch.Path(), "game_spec").find("[\"current_scene\"]=\"saveB2\""),
                  std::string::npos);
        EXPECT_EQ(StoredText(scratch.Path(), "game_saveB1"), study);
    }
}

}  // namespace
