// The window system run through the framework's main entry, headless: input pushed into SDL's
// queue travels through the window procedure and the game's event callback to the windows,
// and what the window manager draws is read back from the back buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/render/color.h"
#include "core/render/renderer.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "port/window/window.h"
#include "tests/platform/app/window_run_support.h"
#include "tests/platform/wiring/run_fixture.h"

namespace window_run_test {
namespace {

using namespace KS50;
using wiring_test::FrameworkRun;
using wiring_test::Screen;
using window_run_support::Event;
using window_run_support::PushKeyDown;
using window_run_support::Update;
using window_run_support::WindowId;

// Packed ARGB, matching the panel colours (0, 1, 0, 1) and (0, 0, 1, 1) set below.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Written by the callbacks during the run and read by the test once FrameworkMain has returned.
// The callbacks get no argument that could carry this, so it is shared through Notes().
struct TRunNotes {
    std::vector<std::string> hooks;
    std::vector<std::string> messages;
    int frames = 0;
    int lowerDraws = 0;
    int lowerDrawsAtCover = 0;
    Screen beforeCover;
    Screen afterCover;
};

// Lives as long as the process, so the test assigns a fresh value before it starts a run.
TRunNotes& Notes() {
    static TRunNotes notes;
    return notes;
}

// Fills its rectangle with one colour and notes the input that reaches it.
class TPanel : public TWindow {
public:
    TPanel(const char* tag, const TColor& colour, const TRect& rect) : colour_(colour) {
        SetName(tag);
        SetPosition(rect.left, rect.top);
        SetSize(rect.Width(), rect.Height());
    }
    void Draw() override { TRenderer::Get()->FillRect(GetLocalRect(), colour_, nullptr); }
    bool OnMouseMove(const TPoint& p) override { return Note("move", p); }
    bool OnMouseDown(const TPoint& p) override { return Note("down", p); }
    bool OnMouseUp(const TPoint& p) override { return Note("up", p); }
    // Returning false leaves the key untaken, so it goes on to the message listener: the run
    // expects each key both here and among the messages. The mouse hooks return true and their
    // events stop here.
    bool OnKeyDown(int key, int) override {
        Notes().hooks.push_back(std::string(GetName().CStr()) + " key " + std::to_string(key));
        return false;
    }

private:
    bool Note(const char* hook, const TPoint& p) {
        // The point is relative to the panel: a click at 150,160 on a panel at 100,100 is noted as
        // 50,60.
        Notes().hooks.push_back(std::string(GetName().CStr()) + " " + hook + " " +
                                std::to_string(p.x) + "," + std::to_string(p.y));
        return true;
    }
    TColor colour_;
};

// Paints nothing and counts instead, which tells whether the manager drew this dialog at all, even
// where its pixels would be covered.
class TCountingDialog : public TModalWindow {
public:
    void Draw() override { ++Notes().lowerDraws; }
};

class TScriptStandIn : public TWindowMessageListener {
public:
    bool OnMessage(TMessage* message) override {
        Notes().messages.push_back(message->GetName().CStr());
        return true;
    }
};

// Fills the part of the event union that belongs to the type: motion for a move, button for a
// press or release. The event is just queued here and reaches the windows when a later pump takes
// it out.
void PushMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = WindowId();
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = WindowId();
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    SDL_PushEvent(&event);
}

bool Init(const char* /*commandLine*/) {
    TPlatform::Get()->SetDisplayMode(1024, 768, false, false, 0);
    TWindowManager* manager = TPlatform::Get()->GetWindowManager();
    manager->AddMessageListener(std::make_unique<TScriptStandIn>());
    auto* lower = new TCountingDialog;
    manager->PushModal(lower);  // takes the root screen's size
    auto* target = new TPanel("target", TColor(0, 1, 0, 1), TRect(100, 100, 300, 300));
    lower->AdoptChild(target, false);
    // Keys go to the focused window, so without this the panel would never hear them.
    manager->SetFocus(target);
    return true;
}

// Works as a timetable by frame number: input goes in on frame 2, the cover on frame 4, and the
// run ends on frame 6. The idle frames between give queued events time to arrive and the cover
// time to be drawn.
void Draw() {
    TWindowManager* manager = TWindowManager::Get();
    manager->Draw();
    TRunNotes& notes = Notes();
    // Counted after manager->Draw(), so each case sees the picture of its own frame already
    // finished.
    switch (++notes.frames) {
        case 2:
            PushMouse(SDL_MOUSEMOTION, 150, 160);
            PushMouse(SDL_MOUSEBUTTONDOWN, 150, 160);
            PushMouse(SDL_MOUSEBUTTONUP, 150, 160);
            PushKeyDown(SDLK_a);
            PushKeyDown(SDLK_LEFT);
            // Nothing takes a click on the empty dialog: the script hears of the release.
            PushMouse(SDL_MOUSEBUTTONDOWN, 900, 700);
            PushMouse(SDL_MOUSEBUTTONUP, 900, 700);
            break;
        case 4: {
            notes.beforeCover = wiring_test::ReadBackBuffer();
            // Taken after this frame's draw and before the cover is pushed, so any later draw of
            // the lower dialog makes the two counts differ.
            notes.lowerDrawsAtCover = notes.lowerDraws;
            auto* cover = new TModalWindow;
            manager->PushModal(cover);
            auto* fill = new TPanel("cover", TColor(0, 0, 1, 1), TRect(0, 0, 1024, 768));
            // Marks the panel as hiding what lies under it; at 1024 by 768 it fills the whole
            // display mode.
            fill->SetFlags(fill->GetFlags() | kWindowOpaque);
            cover->AdoptChild(fill, false);
            break;
        }
        case 6:
            notes.afterCover = wiring_test::ReadBackBuffer();
            TPlatform::Get()->PostQuit(0);
            break;
        default:
            break;
    }
}

using WindowInputRun = FrameworkRun;

TEST_F(WindowInputRun, SdlInputReachesTheWindowsAndAnOpaqueDialogHidesTheOneBeneath) {
    Notes() = TRunNotes();
    // Returns after the PostQuit(0) on frame 6, whose code is the one checked below.
    const int code = FrameworkMain(nullptr, nullptr, "--multiple", 1, &Init, &Event, &Draw, &Update,
                                   nullptr, false);
    EXPECT_EQ(code, 0);
    const TRunNotes& notes = Notes();
    // The A key arrives as 65, the capital letter's code, although SDLK_a is 97. The click at
    // 900,700 falls outside the panel, so it leaves no entry.
    EXPECT_EQ(notes.hooks,
              (std::vector<std::string>{"target move 50,60", "target down 50,60", "target up 50,60",
                                        "target key 65", "target key -126"}));
    // The click on the panel sends no message because the panel took it. Of the click on the empty
    // dialog, the release is reported and the press is not.
    EXPECT_EQ(notes.messages, (std::vector<std::string>{"raw:A", "key:Left", "mouse:up"}));

    // Stops the test before a pixel is read if the picture is too narrow.
    ASSERT_GE(notes.beforeCover.width, 1024);
    // The panel covers 100 to 300 both ways: 200,200 is inside it and 600,600 is bare dialog. Once
    // covered, both must be blue.
    EXPECT_EQ(notes.beforeCover.At(200, 200), kGreen);
    EXPECT_NE(notes.beforeCover.At(600, 600), kGreen);
    ASSERT_GE(notes.afterCover.width, 1024);
    EXPECT_EQ(notes.afterCover.At(200, 200), kBlue);
    EXPECT_EQ(notes.afterCover.At(600, 600), kBlue);
    // The dialog beneath was not drawn at all once covered.
    EXPECT_EQ(notes.lowerDraws, notes.lowerDrawsAtCover);
}

}  // namespace
}  // namespace window_run_test
