// The annex played headless by the real program (tests/game/support/play_harness.h) with the
// input script tools/play_annex.txt, starting in the level "annex": the chest gives its gem,
// the presentation shows its sign, the bell button runs its hook, the gem dropped on the statue is
// used there and lights it, the gem dropped on the tray fills the first slot, and the door leads on
// to the atelier. The scene's hooks log each step; the pictures show the results. The lever drags
// after Main menu and Play in one run and after "Save and quit" and a new start
// (tests/game/flow/play_annex_lever_1.txt, play_annex_lever_2.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/game/support/play_harness.h"
#include "tests/port/support/temp_folder.h"

namespace {

using namespace play_test;

// The demo's colours (tools/make_demo_pictures.cpp).
constexpr rgb kAnnex{150, 120, 170};
constexpr rgb kSign{90, 70, 110};
constexpr rgb kStatueLit{240, 230, 150};
constexpr rgb kGemInSlot{60, 220, 120};
constexpr rgb kAtelier{150, 128, 104};
constexpr rgb kLever{170, 170, 180};

TEST(AnnexPlay, GiverUsableGridAndDoorWorkInTheRunningGame) {
    const fs::path program = KS50_TEST_BINARY_DIR "/quennary";
    ASSERT_TRUE(fs::exists(program)) << program;
    port_test::TempFolder scratch;
    play_options options;
    options.script = "tools/play_annex.txt";
    options.first_scene = "annex";
    const play_run run = Play(scratch.Path(), options);
    ExpectCleanExit(run);
    if (HasFatalFailure()) {
        return;
    }
    const fs::path& folder = run.folder;
    auto frame = [&folder](const std::string& name) { return picture(folder / (name + ".png")); };

    const std::string log = ReadAll(run.log);
    for (const char* line :
         {"script: annex: the chest gave the gem", "script: annex: annex_bell rang",
          "script: annex: the statue took the annex_gem", "script: annex: the gem went into slot 1",
          "board: Going to scene atelier (executing on_enter)"}) {
        EXPECT_TRUE(HasLine(log, line)) << line << "\n" << log;
    }

    const picture annex = frame("annex");
    ASSERT_TRUE(annex.read());
    EXPECT_TRUE(near(annex.at(100, 100), kAnnex, 4)) << text(annex.at(100, 100));
    // The presentation's sign, below the spark's path and beside the title.
    EXPECT_TRUE(near(annex.at(345, 100), kSign, 8)) << text(annex.at(345, 100));
    const picture statue = frame("statue");
    ASSERT_TRUE(statue.read());
    EXPECT_TRUE(near(statue.at(380, 330), kStatueLit, 8)) << text(statue.at(380, 330));
    // Lit, the statue's tip says it holds the gem: the longer text reaches past where the
    // empty hand's tip ends, right of the pointer over the annex's wall.
    const picture tip = frame("statue_tip");
    ASSERT_TRUE(tip.read());
    int letters = 0;
    for (int y = 334; y < 356; ++y) {
        for (int x = 740; x < 782; ++x) {
            letters += near(tip.at(x, y), kAnnex, 16) ? 0 : 1;
        }
    }
    EXPECT_GT(letters, 20) << "no lit statue's tip right of the pointer";
    const picture tray = frame("tray");
    ASSERT_TRUE(tray.read());
    EXPECT_TRUE(near(tray.at(490, 560), kGemInSlot, 8)) << text(tray.at(490, 560));
    // The door leads on to the atelier (its ground left of the jigsaw's board).
    const picture atelier = frame("atelier");
    ASSERT_TRUE(atelier.read());
    EXPECT_TRUE(near(atelier.at(40, 400), kAtelier, 4)) << text(atelier.at(40, 400));
}

void ExpectAt(const picture& shot, int x, int y, const rgb& wanted, bool is,
              const std::string& what) {
    ASSERT_TRUE(shot.read()) << what;
    EXPECT_EQ(near(shot.at(x, y), wanted, 8), is)
        << what << " at " << x << ", " << y << ": " << text(shot.at(x, y)) << (is ? "" : " not")
        << " wanted " << text(wanted);
}

TEST(AnnexPlay, TheLeverDragsAfterEitherResume) {
    port_test::TempFolder scratch;
    const play_run first =
        PlayAsAPlayer(scratch.Path(), "tests/game/flow/play_annex_lever_1.txt", "annex");
    ExpectCleanExit(first);
    if (HasFatalFailure()) {
        return;
    }
    const picture menu = picture(first.folder / "lever_menu.png");
    ExpectAt(menu, 560, 300, kLever, true, "the lever dragged after Main menu");
    ExpectAt(menu, 250, 140, kAnnex, true, "where the lever was");

    const play_run second =
        PlayAsAPlayer(scratch.Path(), "tests/game/flow/play_annex_lever_2.txt", "annex");
    ExpectCleanExit(second);
    if (HasFatalFailure()) {
        return;
    }
    ExpectAt(picture(second.folder / "resumed.png"), 560, 300, kLever, true, "the resumed lever");
    const picture moved = picture(second.folder / "lever_resumed.png");
    ExpectAt(moved, 700, 220, kLever, true, "the lever dragged after a new start");
    ExpectAt(moved, 560, 300, kAnnex, true, "where the resumed lever was");
}

}  // namespace
