#include "port/input/input_script.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "port/input/key_codes.h"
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

}  // namespace
}  // namespace port
