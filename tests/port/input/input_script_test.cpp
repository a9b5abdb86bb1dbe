#include "port/input/input_script.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "port/input/key_codes.h"
#include "port/time/clock.h"
#include "tests/port/support/temp_folder.h"
#include "tests/port/input/pump_fixture.h"

namespace port {
namespace {

TEST(InputScriptParse, ReadsEveryActionInFrameOrder) {
    const ParsedScript parsed = ParseInputScript(
        "# the hall\r\n"
        "pace 25\n"
        "\n"
        "30 capture hall_start   # after the fade\r\n"
        "12 motion 10 20\n"
        "12 down left 10 20\n"
        "13 up right 1023 767\n"
        "  14   down   middle 0 0\n"
        "15 key press Escape\n"
        "16 key down Left Shift\n"
        "16 key up A\n"
        "40 quit\n",
        "play.txt");
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    EXPECT_EQ(parsed.framesPerSecond, 25);
    struct Expected {
        std::uint32_t frame;
        ScriptAction action;
        int x, y, button;
        SDL_Keycode key;
        const char* name;
    };
    const Expected expected[] = {
        {12, ScriptAction::kMotion, 10, 20, 0, 0, ""},
        {12, ScriptAction::kButtonDown, 10, 20, SDL_BUTTON_LEFT, 0, ""},
        {13, ScriptAction::kButtonUp, 1023, 767, SDL_BUTTON_RIGHT, 0, ""},
        {14, ScriptAction::kButtonDown, 0, 0, SDL_BUTTON_MIDDLE, 0, ""},
        {15, ScriptAction::kKeyDown, 0, 0, 0, SDLK_ESCAPE, ""},
        {15, ScriptAction::kKeyUp, 0, 0, 0, SDLK_ESCAPE, ""},
        {16, ScriptAction::kKeyDown, 0, 0, 0, SDLK_LSHIFT, ""},
        {16, ScriptAction::kKeyUp, 0, 0, 0, SDLK_a, ""},
        {30, ScriptAction::kCapture, 0, 0, 0, 0, "hall_start"},
        {40, ScriptAction::kQuit, 0, 0, 0, 0, ""},
    };
    ASSERT_EQ(parsed.steps.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const ScriptStep& got = parsed.steps[i];
        EXPECT_EQ(got.frame, expected[i].frame);
        EXPECT_EQ(got.action, expected[i].action);
        EXPECT_EQ(got.x, expected[i].x);
        EXPECT_EQ(got.y, expected[i].y);
        EXPECT_EQ(got.button, expected[i].button);
        EXPECT_EQ(got.key, expected[i].key);
        EXPECT_EQ(got.name, expected[i].name);
    }
}

TEST(InputScriptParse, ReportsEachBadLineWithFileAndLineAndKeepsTheRest) {
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"0 quit", "the frame must be a whole number from 1"},
        {"-3 quit", "the frame must be a whole number from 1"},
        {"12x motion 1 2", "the frame must be a whole number from 1"},
        {"999999999999999999999 quit", "the frame must be a whole number from 1"},
        {"5", "no action after the frame"},
        {"5 jump 1 2", "unknown action 'jump'"},
        {"5 motion 1", "motion needs a position"},
        {"5 motion 1 2 3", "motion needs a position"},
        {"5 motion -1 2", "motion needs a position"},
        {"5 motion 70000 2", "motion needs a position"},
        {"5 down 1 2", "down needs a button"},
        {"5 up top 1 2", "up needs a button"},
        {"5 key hit A", "key needs down, up or press"},
        {"5 key press", "unknown key name ''"},
        {"5 key press NoSuchKey", "unknown key name 'NoSuchKey'"},
        {"5 quit now", "quit takes nothing after it"},
        {"5 capture", "capture needs one name"},
        {"5 capture ../escape", "capture needs one name"},
        {"5 capture two names", "capture needs one name"},
        {"5 capture /etc/passwd", "capture needs one name"},
        {"pace 0", "pace needs one whole number"},
        {"pace 30 frames", "pace needs one whole number"},
        {"pace", "pace needs one whole number"},
        {"5 text", "text needs the text to type"},
        {"5 focus", "focus needs lost or gained"},
        {"5 focus away", "focus needs lost or gained"},
        {"5 click", "click needs one window name"},
        {"5 click a/b", "click needs one window name"},
        {"5 wait exists menu", "wait needs exists, gone or enabled"},
        {"5 wait shown menu 10", "wait needs exists, gone or enabled"},
        {"5 wait gone menu 0", "wait needs exists, gone or enabled"},
        {"5 expect 1 2 3 4", "expect needs x, y, red, green, blue"},
        {"5 expect 1 2 3 4 256", "expect needs x, y, red, green, blue"},
        {"5 expect 1 2 3 4 5 6 7", "expect needs x, y, red, green, blue"},
        {"5 wait colour 1 2 3 4 5", "wait colour needs x, y, red, green, blue"},
        {"5 wait colour 1 2 3 4 256 9", "wait colour needs x, y, red, green, blue"},
        {"5 wait colour 1 2 3 4 5 0", "wait colour needs x, y, red, green, blue"},
        {"5 wait file", "wait file needs an absolute path"},
        {"5 wait file sign 10", "wait file needs an absolute path"},
        {"5 wait file /tmp/sign 0", "wait file needs an absolute path"},
        {"5 wait ms", "wait ms needs the milliseconds"},
        {"5 wait ms 0", "wait ms needs the milliseconds"},
        {"5 wait ms 600001", "wait ms needs the milliseconds"},
        {"5 wait ms 9 frames", "wait ms needs the milliseconds"},
        {"5 mark", "mark needs one name"},
        {"5 mark a/b", "mark needs one name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedScript parsed =
            ParseInputScript(std::string("1 quit\n# note\n") + c.line + "\n2 quit\n", "s.txt");
        ASSERT_EQ(parsed.errors.size(), 1u);
        EXPECT_EQ(parsed.errors[0].rfind("s.txt:3: " + std::string(c.why), 0), 0u)
            << parsed.errors[0];
        EXPECT_NE(parsed.errors[0].find(c.line), std::string::npos) << parsed.errors[0];
        EXPECT_EQ(parsed.steps.size(), 2u);
    }
}

TEST(InputScriptParse, ReadsTheWindowTextFocusAndPixelSteps) {
    const ParsedScript parsed = ParseInputScript(
        "3 wait enabled main_menu_users 120\n"
        "4 click users.new\n"
        "5 text  Ann Lee  # a name\n"
        "6 focus lost\n"
        "6 focus gained\n"
        "7 expect 10 20 255 0 128\n"
        "7 expect 1 2 3 4 5 9\n"
        "8 wait gone pause 5\n"
        "9 wait colour 100 110 196 148 92 300\n"
        "9 mark hall\n"
        "10 wait ms 250\n",
        "w.txt");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_EQ(parsed.steps.size(), 11u);
    const std::vector<ScriptStep>& s = parsed.steps;
    EXPECT_EQ(s[0].action, ScriptAction::kWait);
    EXPECT_EQ(s[0].wait, WaitFor::kEnabled);
    EXPECT_EQ(s[0].name, "main_menu_users");
    EXPECT_EQ(s[0].bound, 120u);
    EXPECT_EQ(s[0].line, 1);
    EXPECT_EQ(s[1].action, ScriptAction::kClick);
    EXPECT_EQ(s[1].name, "users.new");
    EXPECT_EQ(s[2].action, ScriptAction::kText);
    EXPECT_EQ(s[2].name, "Ann Lee");
    EXPECT_FALSE(s[3].gained);
    EXPECT_TRUE(s[4].gained);
    EXPECT_EQ(s[5].action, ScriptAction::kExpect);
    EXPECT_EQ(
        (std::vector<int>{s[5].x, s[5].y, s[5].rgb[0], s[5].rgb[1], s[5].rgb[2], s[5].tolerance}),
        (std::vector<int>{10, 20, 255, 0, 128, 2}));
    EXPECT_EQ(s[6].tolerance, 9);
    EXPECT_EQ(s[7].wait, WaitFor::kGone);
    EXPECT_EQ(s[7].line, 8);
    EXPECT_EQ(s[8].wait, WaitFor::kColour);
    EXPECT_EQ((std::vector<int>{s[8].x, s[8].y, s[8].rgb[0], s[8].rgb[1], s[8].rgb[2]}),
              (std::vector<int>{100, 110, 196, 148, 92}));
    EXPECT_EQ(s[8].bound, 300u);
    EXPECT_EQ(s[9].action, ScriptAction::kMark);
    EXPECT_EQ(s[9].name, "hall");
    EXPECT_EQ(s[10].action, ScriptAction::kWait);
    EXPECT_EQ(s[10].wait, WaitFor::kClock);
    EXPECT_EQ(s[10].bound, 250u);
}

TEST(InputScriptFile, AbsentVariableOrUnreadableFilePlaysNothing) {
    std::vector<std::string> reports;
    auto report = [&](const std::string& line) { reports.push_back(line); };
    unsetenv(InputScript::kVariable);
    EXPECT_EQ(InputScript::FromEnvironment(report), nullptr);
    setenv(InputScript::kVariable, "", 1);
    EXPECT_EQ(InputScript::FromEnvironment(report), nullptr);
    EXPECT_TRUE(reports.empty());

    port_test::TempFolder folder;
    setenv(InputScript::kVariable, (folder / "missing.txt").c_str(), 1);
    EXPECT_EQ(InputScript::FromEnvironment(report), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("missing.txt cannot be read"), std::string::npos);

    std::ofstream(folder / "play.txt") << "3 capture one\nbad line\n";
    setenv(InputScript::kVariable, (folder / "play.txt").c_str(), 1);
    auto script = InputScript::FromEnvironment(report);
    unsetenv(InputScript::kVariable);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Steps().size(), 1u);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[1].find("1 steps"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("play.txt:2: the frame must be"), std::string::npos) << reports[2];

    std::ofstream(folder / "huge.txt") << std::string(InputScript::kMaxFileBytes + 1, '#');
    EXPECT_EQ(InputScript::FromFile(folder / "huge.txt", report), nullptr);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NE(reports[3].find("huge.txt is larger than 1 MiB"), std::string::npos) << reports[3];

    // A script of exactly the limit is read whole: its last line's step plays.
    const std::string step = "\n7 quit\n";
    std::ofstream(folder / "full.txt")
        << std::string(InputScript::kMaxFileBytes - step.size(), '#') << step;
    script = InputScript::FromFile(folder / "full.txt", report);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->Steps().size(), 1u);
    EXPECT_EQ(script->Steps()[0].frame, 7u);
}

// A window and the pump that reads its events: what the script pushes must come out of the
// pump as the game would see it.
class InputScriptPlayTest : public port_test::PumpFixture {
protected:
    std::unique_ptr<InputScript> Script(const std::string& text) {
        auto script = std::make_unique<InputScript>(
            ParseInputScript(text, "play.txt"),
            [this](const std::string& line) { reports_.push_back(line); });
        script->SetWindowId(window_->Id());
        return script;
    }

    // The events a script can make; the desktop's own (exposure, focus, hover, the text
    // that some keys also type) are left out.
    std::vector<InputEvent> Drain() {
        std::vector<InputEvent> events;
        InputEvent event;
        while (pump_->Poll(&event)) {
            switch (event.kind) {
                case EventKind::kMouseMove:
                case EventKind::kMouseDown:
                case EventKind::kMouseUp:
                case EventKind::kKeyDown:
                case EventKind::kKeyUp:
                case EventKind::kClose:
                    events.push_back(event);
                    break;
                default:
                    break;
            }
        }
        return events;
    }

    std::vector<std::string> reports_;
};

TEST_F(InputScriptPlayTest, EventsArriveAfterTheirFrameIsPresented) {
    auto script = Script(
        "2 motion 100 50\n"
        "2 down left 100 50\n"
        "3 up left 110 60\n"
        "4 key press Escape\n"
        "5 capture shot\n"
        "6 quit\n");
    EXPECT_EQ(script->NextFrame(), 1u);
    script->FramePresented();  // frame 1: nothing of its own
    EXPECT_TRUE(Drain().empty());

    script->FramePresented();  // frame 2
    std::vector<InputEvent> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, EventKind::kMouseMove);
    EXPECT_EQ(got[0].position, (Point{100, 50}));
    EXPECT_EQ(got[1].kind, EventKind::kMouseDown);
    EXPECT_EQ(got[1].button, MouseButton::kLeft);
    EXPECT_EQ(got[1].clicks, 1);
    EXPECT_EQ(got[1].position, (Point{100, 50}));

    script->FramePresented();  // frame 3
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, EventKind::kMouseUp);
    EXPECT_EQ(got[0].position, (Point{110, 60}));

    script->FramePresented();  // frame 4
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, EventKind::kKeyDown);
    EXPECT_EQ(got[0].key, KeyCodeFromSdl(SDLK_ESCAPE));
    EXPECT_EQ(got[1].kind, EventKind::kKeyUp);

    EXPECT_EQ(script->NextFrame(), 5u);
    EXPECT_EQ(script->CapturesAt(), std::vector<std::string>{"shot"});
    script->FramePresented();  // frame 5: a capture pushes nothing
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(script->CapturesAt().empty());

    script->FramePresented();  // frame 6
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, EventKind::kClose);

    script->FramePresented();
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(InputScriptPlayTest, MotionCarriesTheButtonsHeld) {
    auto script = Script("1 down left 5 5\n1 motion 30 40\n1 up left 30 40\n1 motion 31 41\n");
    std::vector<SDL_Event> seen;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    script->FramePresented();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_MOUSEMOTION) {
            seen.push_back(event);
        }
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].motion.state, Uint32(SDL_BUTTON_LMASK));
    EXPECT_EQ(seen[0].motion.xrel, 25);
    EXPECT_EQ(seen[0].motion.yrel, 35);
    EXPECT_EQ(seen[1].motion.state, 0u);
}

// Alt held down goes with the Return pressed under it (Alt+Enter), and no longer once it is up.
TEST_F(InputScriptPlayTest, KeysCarryTheModifiersHeld) {
    auto script =
        Script("1 key down Left Alt\n1 key press Return\n1 key up Left Alt\n1 key press Return\n");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    script->FramePresented();
    std::vector<std::pair<SDL_Keycode, Uint16>> seen;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN) {
            seen.emplace_back(event.key.keysym.sym, event.key.keysym.mod);
        }
    }
    const std::vector<std::pair<SDL_Keycode, Uint16>> wanted = {
        {SDLK_LALT, Uint16(KMOD_LALT)}, {SDLK_RETURN, Uint16(KMOD_LALT)}, {SDLK_RETURN, 0}};
    EXPECT_EQ(seen, wanted);
}

// A Shift held down goes with the pointer's presses under it (Shift+click): the pump reads the
// keys held from the key events it delivered, since pushed events never change SDL's own.
TEST_F(InputScriptPlayTest, PointerPressesCarryTheModifiersHeld) {
    auto script = Script(
        "1 key down Left Shift\n1 down left 10 10\n1 up left 10 10\n1 key up Left Shift\n"
        "1 down left 10 10\n");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    script->FramePresented();
    std::vector<int> presses;
    for (const InputEvent& event : Drain()) {
        if (event.kind == EventKind::kMouseDown || event.kind == EventKind::kMouseUp) {
            presses.push_back(event.modifiers);
        }
    }
    EXPECT_EQ(presses, (std::vector<int>{modifier::kShift, modifier::kShift, 0}));
}

// A probe over a set of window names, centred at fixed points; the program's probe stands in.
class InputScriptWindowTest : public InputScriptPlayTest {
protected:
    InputScriptWindowTest() {
        WindowProbe probe;
        probe.exists = [this](const std::string& name) { return windows_.count(name) > 0; };
        probe.enabled = [this](const std::string& name) { return enabled_.count(name) > 0; };
        probe.centre = [this](const std::string& name, int* x, int* y) {
            if (windows_.count(name) == 0) {
                return false;
            }
            *x = 40;
            *y = 30;
            return true;
        };
        InputScript::SetWindowProbe(probe);
    }
    ~InputScriptWindowTest() override { InputScript::SetWindowProbe(WindowProbe()); }
    std::set<std::string> windows_;
    std::set<std::string> enabled_;
};

TEST_F(InputScriptWindowTest, AWaitHoldsTheRestAndMovesItsFrames) {
    auto script = Script(
        "2 wait enabled menu 10\n"
        "3 capture after\n"
        "3 click menu\n"
        "4 quit\n");
    script->FramePresented();
    script->FramePresented();  // frame 2: the wait begins
    windows_.insert("menu");
    script->FramePresented();  // frame 3: there, not enabled
    EXPECT_TRUE(script->CapturesAt().empty());
    enabled_.insert("menu");
    script->FramePresented();  // frame 4: over; the rest moves by 2 frames
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(script->CapturesAt(), std::vector<std::string>{"after"});
    script->FramePresented();  // frame 5: the click at the window's centre
    std::vector<InputEvent> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, EventKind::kMouseMove);
    EXPECT_EQ(got[1].kind, EventKind::kMouseDown);
    EXPECT_EQ(got[2].kind, EventKind::kMouseUp);
    EXPECT_EQ(got[2].position, (Point{40, 30}));
    script->FramePresented();
    ASSERT_EQ(Drain().size(), 1u);  // the quit
    EXPECT_FALSE(script->Failed());
}

TEST_F(InputScriptWindowTest, AWaitThatRunsOutOrAClickOnNoWindowFailsItsLine) {
    auto waiting = Script("# first\n2 wait exists pause 3\n3 quit\n");
    for (int frame = 1; frame <= 4; ++frame) {
        waiting->FramePresented();
        EXPECT_FALSE(waiting->Failed()) << frame;
    }
    waiting->FramePresented();  // frame 5: three frames after the wait's
    EXPECT_TRUE(waiting->Failed());
    EXPECT_EQ(waiting->Failure().rfind("play.txt:2: the window pause did not exist", 0), 0u)
        << waiting->Failure();
    waiting->FramePresented();
    EXPECT_TRUE(Drain().empty());  // the quit never plays

    windows_.insert("pause");
    auto gone = Script("1 wait gone pause 2\n");
    gone->FramePresented();
    gone->FramePresented();
    EXPECT_FALSE(gone->Failed());
    gone->FramePresented();
    EXPECT_TRUE(gone->Failed());

    auto click = Script("1 click nowhere\n");
    click->FramePresented();
    EXPECT_TRUE(click->Failed());
    EXPECT_NE(click->Failure().find("play.txt:1: there is no window nowhere"), std::string::npos);
    EXPECT_TRUE(Drain().empty());
}

// A test acting beside the run (filling a disk, say) tells the script it is done with a file.
TEST_F(InputScriptWindowTest, AFileWaitHoldsTheRestUntilTheFileExistsOrFailsWhenItNeverDoes) {
    port_test::TempFolder folder;
    const std::string sign = folder.Path() + "/done";
    auto script = Script("2 wait file " + sign + " 5\n3 quit\n");
    for (int frame = 1; frame <= 4; ++frame) {
        script->FramePresented();
    }
    EXPECT_TRUE(Drain().empty());
    std::ofstream(sign).put('\n');
    script->FramePresented();  // frame 5: there; the quit moves to frame 6
    EXPECT_TRUE(Drain().empty());
    script->FramePresented();
    EXPECT_EQ(Drain().size(), 1u);
    EXPECT_FALSE(script->Failed());

    auto never = Script("1 wait file " + folder.Path() + "/never 2\n");
    for (int frame = 1; frame <= 3; ++frame) {
        never->FramePresented();
    }
    EXPECT_TRUE(never->Failed());
    EXPECT_NE(never->Failure().find("play.txt:1: the file " + folder.Path() +
                                    "/never did not appear within 2 frames"),
              std::string::npos)
        << never->Failure();
}

TEST_F(InputScriptWindowTest, PixelsAreCheckedWithinTheirTolerance) {
    auto script = Script("1 expect 5 6 100 150 200\n2 expect 5 6 100 150 200 0\n");
    int asked = 0;
    const PixelReader reader = [&](int x, int y, int* r, int* g, int* b) {
        ++asked;
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 6);
        *r = 102;
        *g = 148;
        *b = 200;
        return true;
    };
    script->CheckFrame(reader);  // frame 1: 2 off in two channels is within 2
    EXPECT_FALSE(script->Failed());
    script->FramePresented();
    script->CheckFrame(reader);
    EXPECT_TRUE(script->Failed());
    EXPECT_NE(script->Failure().find("play.txt:2: the pixel at 5, 6 is 102 148 200"),
              std::string::npos)
        << script->Failure();
    EXPECT_EQ(asked, 2);
    auto unreadable = Script("1 expect 0 0 0 0 0\n");
    unreadable->CheckFrame([](int, int, int*, int*, int*) { return false; });
    EXPECT_TRUE(unreadable->Failed());
}

// The program benchmark's road: a colour wait holds the script until the frame shows the
// colour (a fade passing through other colours does not end it), then the marks stamp the
// frames in order.
TEST_F(InputScriptWindowTest, AColourWaitEndsOnTheSettledColourAndMarksStampTheFrames) {
    port_test::TempFolder folder;
    const std::string marks = folder / "marks.txt";
    setenv(InputScript::kMarksVariable, marks.c_str(), 1);
    auto script = Script("1 mark start\n2 wait colour 7 8 196 148 92 10\n2 mark shown\n");
    int shade = 0;
    const PixelReader reader = [&](int x, int y, int* r, int* g, int* b) {
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
        *r = 196 * shade / 4;
        *g = 148 * shade / 4;
        *b = 92 * shade / 4;
        return true;
    };
    EXPECT_FALSE(script->WantsPixels());
    script->CheckFrame(reader);
    script->FramePresented();  // frame 1: the first mark
    for (shade = 1; shade <= 4; ++shade) {
        EXPECT_TRUE(script->WantsPixels());
        script->CheckFrame(reader);
        script->FramePresented();
    }
    EXPECT_FALSE(script->WantsPixels());
    unsetenv(InputScript::kMarksVariable);
    EXPECT_FALSE(script->Failed()) << script->Failure();
    std::ifstream in(marks);
    std::string name;
    long long first = 0;
    long long second = 0;
    int frame = 0;
    in >> name >> first >> frame;
    EXPECT_EQ(name, "start");
    EXPECT_EQ(frame, 1);
    // The wait held the script for the three frames of the fade.
    in >> name >> second >> frame;
    EXPECT_EQ(name, "shown");
    EXPECT_EQ(frame, 5);
    EXPECT_GE(second, first);
    EXPECT_FALSE(in >> name);

    auto never = Script("1 wait colour 0 0 1 2 3 2\n");
    never->CheckFrame([](int, int, int* r, int* g, int* b) {
        *r = *g = *b = 0;
        return true;
    });
    for (int frame = 0; frame < 3; ++frame) {
        never->FramePresented();
    }
    EXPECT_TRUE(never->Failed());
    EXPECT_NE(never->Failure().find("the pixel at 0, 0 did not turn 1 2 3 within 2 frames"),
              std::string::npos)
        << never->Failure();
}

// The program's own marks join the script's in the one file, stamped the same way: on the frame
// the program was drawing, once it is presented, before the script's marks of that frame. A
// name a script's mark could not have is reported and never reaches the file, and a mark on a
// frame never presented is never written.
TEST_F(InputScriptPlayTest, TheProgramsMarksAreStampedWithTheScriptsOnTheirFrames) {
    port_test::TempFolder folder;
    const std::string marks = folder / "marks.txt";
    setenv(InputScript::kMarksVariable, marks.c_str(), 1);
    {
        auto script = Script("2 mark click\n3 mark after\n");
        script->FramePresented();
        script->MarkFrame("drawn_hall");
        script->MarkFrame("drawn hall\nforged 1 1");
        script->FramePresented();  // frame 2: the program's mark, then the script's
        script->FramePresented();
        script->MarkFrame("drawn_garden");
    }
    unsetenv(InputScript::kMarksVariable);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].rfind("The program's mark 'drawn hall", 0), 0u) << reports_[0];
    std::ifstream in(marks);
    std::vector<std::pair<std::string, int>> written;
    long long previous = 0;
    std::string name;
    long long stamp = 0;
    int frame = 0;
    while (in >> name >> stamp >> frame) {
        EXPECT_GE(stamp, previous) << name;
        previous = stamp;
        written.emplace_back(name, frame);
    }
    const std::vector<std::pair<std::string, int>> expected{
        {"drawn_hall", 2}, {"click", 2}, {"after", 3}};
    EXPECT_EQ(written, expected);
}

// A pace is the game's clock: the process's clocks stand still between frames, however long
// one takes, and move exactly a period with each frame presented (three thirtieths of a second
// are 100 ms, not three times 33). A pointer resting for the hover time of that clock hovers
// at the frame that brings the clock there. Once the script is gone the machine's clock runs
// again, and no reading goes back.
TEST_F(InputScriptWindowTest, APaceStepsTheClocksOnePeriodPerFrame) {
    pump_->SetHoverTime(100);
    auto script = Script("pace 30\n1 motion 10 10\n");
    const double start = MonotonicSeconds();
    const std::uint32_t startTick = SystemMilliseconds();
    SDL_Delay(50);  // a slow frame
    EXPECT_EQ(MonotonicSeconds(), start);
    EXPECT_EQ(SystemMilliseconds(), startTick);
    std::vector<int> hovers;
    for (int frame = 1; frame <= 4; ++frame) {
        script->FramePresented();
        InputEvent event;
        while (pump_->Poll(&event)) {
            if (event.kind == EventKind::kMouseHover) {
                hovers.push_back(frame);
            }
        }
        if (frame == 3) {
            EXPECT_NEAR(MonotonicSeconds() - start, 0.1, 1e-9);
            EXPECT_EQ(SystemMilliseconds() - startTick, 100u);
        }
    }
    // The motion of frame 1 came with the clock at one period; the hover 100 ms later.
    EXPECT_EQ(hovers, std::vector<int>{4});
    const double stepped = MonotonicSeconds();
    script.reset();
    EXPECT_GE(MonotonicSeconds(), stepped);
    EXPECT_GE(SystemMilliseconds() - startTick, 4u * 1000u / 30u);
}

// A clock wait holds the script until the game's clock has moved on its milliseconds from the
// frame it fell due at, however many frames that takes, and moves the later steps as a window
// wait does; a second one counts from its own frame. With a pace of 10, 250 ms are three
// periods past frame 2 (at 300 ms): over at frame 5, so the motion of frame 3 plays at 6.
TEST_F(InputScriptWindowTest, AClockWaitHoldsTheRestUntilTheClockMovedOn) {
    auto script = Script(
        "pace 10\n"
        "2 wait ms 250\n"
        "3 motion 1 1\n"
        "3 wait ms 100\n"
        "3 motion 2 2\n");
    std::vector<int> moves;
    for (int frame = 1; frame <= 8; ++frame) {
        script->FramePresented();
        for (const InputEvent& event : Drain()) {
            if (event.kind == EventKind::kMouseMove) {
                moves.push_back(frame);
            }
        }
    }
    EXPECT_FALSE(script->Failed()) << script->Failure();
    // The second wait falls due at frame 6 and is over a period later.
    EXPECT_EQ(moves, (std::vector<int>{6, 7}));
}

// Without a pace the game runs on the machine's clock.
TEST_F(InputScriptWindowTest, WithoutAPaceTheMachinesClockRuns) {
    auto script = Script("100 quit\n");
    const double start = MonotonicSeconds();
    SDL_Delay(30);
    EXPECT_GE(MonotonicSeconds() - start, 0.030);
}

TEST_F(InputScriptWindowTest, TextAndFocusReachThePump) {
    const std::string longText(40, 'x');
    auto script = Script("1 text " + longText + "\n1 focus lost\n1 focus gained\n");
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    script->FramePresented();
    std::string typed;
    std::vector<bool> focus;
    InputEvent event;
    while (pump_->Poll(&event)) {
        if (event.kind == EventKind::kText) {
            typed += event.text;
        } else if (event.kind == EventKind::kActivate) {
            focus.push_back(event.active);
        }
    }
    EXPECT_EQ(typed, longText);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace port
