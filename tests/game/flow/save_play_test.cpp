// The saved-game round trip played headless by the real program, twice over one player folder
// (tools/play_save_1.txt, tools/play_save_2.txt): the first run plays into the second level,
// changes the study, opens a story page and is closed by the desktop, which saves; the second
// run presses Play and finds the study, its loop, the inventory and the open page again. The
// pictures show the changes; the stored texts in the players' database show what each run
// saved, and the second run's save on closing holds the same changes, so they came back
// through the load.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kPorch{150, 120, 170};
constexpr rgb kStudy{60, 120, 110};
constexpr rgb kLamp{250, 240, 110};
constexpr rgb kRed{210, 50, 50};
constexpr rgb kGreen{50, 200, 70};
constexpr rgb kBox{170, 110, 40};
constexpr rgb kFlagA{40, 60, 200};
constexpr rgb kFlagB{240, 140, 200};
constexpr rgb kKey{220, 190, 60};

// A colour at a point of a captured frame.
struct probe {
    int x;
    int y;
    rgb colour;
};

// The study after the lever: the lamp out, the banner green, the box moved, the other flag.
const std::vector<probe> kChanged = {{100, 100, kStudy},
                                     {850, 200, kStudy},
                                     {512, 120, kGreen},
                                     {860, 600, kBox},
                                     {380, 600, kFlagB}};

void ExpectProbes(const picture& shot, const std::vector<probe>& probes, const char* name) {
    ASSERT_TRUE(shot.read()) << name;
    for (const probe& p : probes) {
        EXPECT_TRUE(near(shot.at(p.x, p.y), p.colour, 8))
            << name << " at (" << p.x << ", " << p.y << "): " << text(shot.at(p.x, p.y));
    }
}

// The stored texts the checks read, by storage key.
const std::vector<std::string> kSavedKeys = {"game_saveB1", "game_spec", "game_sounds",
                                             "game_items",  "game_lv",   "game_save_b_lv",
                                             "game_state"};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a save of the changed study holds.
void ExpectChangedStudy(const std::map<std::string, std::string>& saved, const char* run) {
    auto text = [&saved](const char* key) {
        auto found = saved.find(key);
        return found != saved.end() ? found->second : std::string();
    };
    const std::string study = text("game_saveB1");
    for (const char* part : {"active = false,", "sprite_idx = 1,", "x_rational = 860.500000,",
                             "free_text = \"moved \\\"twice\\\"\",", "flag_b.png"}) {
        EXPECT_TRUE(Has(study, part)) << run << ": " << part << "\n" << study;
    }
    EXPECT_TRUE(Has(text("game_spec"), "saveB1")) << run << "\n" << text("game_spec");
    EXPECT_TRUE(Has(text("game_sounds"), "sounds/hum_loop.ogg")) << run << "\n"
                                                                 << text("game_sounds");
    EXPECT_TRUE(Has(text("game_items"), "name = \"key\"")) << run << "\n" << text("game_items");
    EXPECT_TRUE(Has(text("game_save_b_lv"), "lever_pulled")) << run << "\n"
                                                             << text("game_save_b_lv");
    EXPECT_TRUE(Has(text("game_lv"), "levers")) << run << "\n" << text("game_lv");
}

TEST(SavePlay, ASavedGameComesBackWithItsSceneChangesLoopInventoryAndOpenPage) {
    ASSERT_TRUE(fs::exists(KS50_TEST_BINARY_DIR "/quennary"));
    port_test::TempFolder scratch;
    // The profiles dialog's part: a saved game belongs to a player.
    ASSERT_TRUE(MakePlayer(scratch.Path(), "Tester"));
    // Both runs start a new game in the first demo level, over the same player folder.
    const auto start_run = [&scratch](const char* script) {
        play_options options;
        options.script = script;
        options.first_scene = "save_a";
        return Play(scratch.Path(), options);
    };
    const play_run one = start_run("tools/play_save_1.txt");
    ExpectCleanExit(one);
    if (HasFatalFailure()) {
        return;
    }
    auto frame = [](const play_run& run, const char* name) {
        return picture(run.folder / (std::string(name) + ".png"));
    };
    ExpectProbes(frame(one, "porch"), {{100, 100, kPorch}}, "porch");
    ExpectProbes(frame(one, "study"),
                 {{100, 100, kStudy},
                  {850, 200, kLamp},
                  {512, 120, kRed},
                  {650, 600, kBox},
                  {380, 600, kFlagA}},
                 "study");
    ExpectProbes(frame(one, "changed"), kChanged, "changed");
    // The story page's plain curtain darkens the study.
    const picture story = frame(one, "story");
    const rgb dark = story.at(100, 100);
    EXPECT_TRUE(dark.r >= 0 && dark.g < kStudy.g - 20) << text(dark);

    const std::map<std::string, std::string> first_save = StoredBytes(scratch.Path(), kSavedKeys);
    ExpectChangedStudy(first_save, "first run");
    auto state = first_save.find("game_state");
    ASSERT_NE(state, first_save.end());
    EXPECT_TRUE(Has(state->second, "saveB1_letter")) << state->second;

    const play_run two = start_run("tools/play_save_2.txt");
    ExpectCleanExit(two);
    if (HasFatalFailure()) {
        return;
    }
    const std::string log = ReadAll(two.log);
    for (const char* line :
         {"mod_scenes: Got diff'd saveB1 from user data.",
          "mod_sounds: Playing sounds/hum_loop.ogg again", "states: Entering break"}) {
        EXPECT_TRUE(HasLine(log, line)) << line << "\n" << log;
    }
    EXPECT_FALSE(HasLine(log, "board: Going to scene saveA1 (executing on_enter)")) << log;
    // The page is open over the study as the program starts again.
    const picture resumed = frame(two, "resumed");
    const rgb back = resumed.at(100, 100);
    EXPECT_TRUE(back.r >= 0 && back.g < kStudy.g - 20) << text(back);
    // Read to its end, the page lets the study show as the first run left it.
    ExpectProbes(frame(two, "scene"), kChanged, "scene");
    // The key is back in the inventory's first slot.
    ExpectProbes(frame(two, "scene"), {{106, 718, kKey}}, "inventory");
    // Saved again on closing: what the load gave back is still there.
    ExpectChangedStudy(StoredBytes(scratch.Path(), kSavedKeys), "second run");
}

}  // namespace
