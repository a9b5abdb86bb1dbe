// Text fields driven the way a player drives them: key presses and typed text pushed into
// SDL's queue (the offscreen driver) travel through the port's event pump, the window
// procedure and the window manager's input dispatch to the focused field; paste reads the
// desktop clipboard through the application object.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/input/event.h"
#include "core/text/text_graphic.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/text_edit.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "platform/device_host.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "port/window/window.h"
#include "tests/platform/app/window_run_support.h"
#include "tests/platform/wiring/run_fixture.h"

namespace text_field_run_test {
namespace {

using namespace KS50;
using wiring_test::FrameworkRun;
using window_run_support::Event;
using window_run_support::PushKeyDown;
using window_run_support::Update;
using window_run_support::WindowId;

// What the fields showed after one step of input.
struct TSnapshot {
    std::string focus;
    std::string text;     // the focused field's GetText
    std::string display;  // what its text graphic was given
    int changes = 0;      // kTextEditChanged messages during the step
    int unhandledKeys = 0;
    bool boldRun = false;  // some laid-out run is bold
};

struct TRunNotes {
    std::vector<TSnapshot> snapshots;
    int displayWidth = 0;  // the display mode as the window system asks it
    int displayHeight = 0;
    int changes = 0;
    int unhandledKeys = 0;
    int frames = 0;
};

TRunNotes& Notes() {
    static TRunNotes notes;
    return notes;
}

class TListener : public TWindowMessageListener {
public:
    bool OnMessage(TMessage* message) override {
        if (message->GetKind() == TMessage::kTextEditChanged) {
            ++Notes().changes;
        } else if (message->GetKind() == TMessage::kPressAnyKey) {
            ++Notes().unhandledKeys;
        }
        return true;
    }
};

void Type(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    SDL_PushEvent(&event);
}

void Keys(SDL_Keycode key, int times) {
    for (int i = 0; i < times; ++i) {
        PushKeyDown(key);
    }
}

// The 30 characters on the clipboard: the field keeps 10, then drops "#" and the tab.
constexpr const char* kClipboard = "01\t3#56789ABCDEFGHIJKLMNOPQRST";

// One step per frame, each pushed after the previous step's snapshot.
const std::vector<std::function<void()>>& Steps() {
    static const std::vector<std::function<void()>> steps = {
        [] { Type("abc"); },
        [] { Type("<b>"); },
        [] {
            Keys(SDLK_LEFT, 3);
            PushKeyDown(SDLK_BACKSPACE);  // "ab<b>", the cursor after "b"
        },
        [] { PushKeyDown(SDLK_DELETE); },  // "abb>"
        [] {
            Keys(SDLK_LEFT, 5);   // the fifth is refused at the start
            PushKeyDown(SDLK_BACKSPACE);  // at the start: refused, no message
        },
        [] {
            Keys(SDLK_RIGHT, 4);
            PushKeyDown(SDLK_DELETE);  // at the end: refused
        },
        [] {
            PushKeyDown(SDLK_q);  // a plain letter is the field's
            PushKeyDown(SDLK_a, KMOD_LCTRL);
            PushKeyDown(SDLK_x, KMOD_LALT);
        },
        [] { PushKeyDown(SDLK_TAB); },
        [] { Type("pw!"); },
        [] { PushKeyDown(SDLK_TAB); },
        [] { Type("abcd"); },   // length 3
        [] { PushKeyDown(SDLK_TAB); },  // the last field's Tab comes back to the first
        [] {
            TPlatform::Get()->SetClipboardText(kClipboard);
            PushKeyDown(SDLK_v, KMOD_LCTRL);
        },
    };
    return steps;
}

bool AnyBoldRun(const TTextGraphic* graphic) {
    for (const auto& line : graphic->GetLines()) {
        for (const TTextRun& run : line->runs) {
            if (run.bold) {
                return true;
            }
        }
    }
    return false;
}

void TakeSnapshot() {
    TRunNotes& notes = Notes();
    TSnapshot shot;
    auto* field = static_cast<TTextEdit*>(TWindowManager::Get()->GetFocus());
    if (field != nullptr && field->IsKindOf(TTextEdit::ClassId())) {
        shot.focus = field->GetName().CStr();
        shot.text = field->GetText().CStr();
        shot.display = field->TText::GetText().CStr();
        shot.boldRun = AnyBoldRun(field->GetGraphic());
    }
    shot.changes = notes.changes;
    shot.unhandledKeys = notes.unhandledKeys;
    notes.changes = notes.unhandledKeys = 0;
    notes.snapshots.push_back(shot);
}

bool Init(const char* /*commandLine*/) {
    TPlatform::Get()->SetDisplayMode(800, 600, false, false, 0);
    TPlatformServices::Get()->GetDisplayMode(&Notes().displayWidth, &Notes().displayHeight, nullptr,
                                             nullptr, nullptr);
    TPlatform::Get()->SetDisplayMode(1024, 768, false, false, 0);
    TWindowManager* manager = TPlatform::Get()->GetWindowManager();
    manager->SetScript(std::make_unique<TWindowScript>());
    manager->AddMessageListener(std::make_unique<TListener>());
    auto* dialog = new TModalWindow;
    manager->PushModal(dialog);
    manager->GetScript()->DoLuaString(
        "TextEdit{ name = 'name', x = 100, y = 100, w = 400, h = 30, ignore = '#' }()"
        "TextEdit{ name = 'secret', x = 100, y = 150, w = 400, h = 30, password = true }()"
        "TextEdit{ name = 'short', x = 100, y = 200, w = 400, h = 30, length = 3 }()");
    manager->SetFocus(dialog->FindChild("name", -1));
    return true;
}

void Draw() {
    TWindowManager::Get()->Draw();
    TRunNotes& notes = Notes();
    const int frame = ++notes.frames;
    // Frame 2 pushes the first step; every later frame records the last step and pushes the
    // next, so that each step's events have been delivered when it is recorded.
    if (frame < 2) {
        return;
    }
    const size_t step = static_cast<size_t>(frame - 2);
    if (step > 0) {
        TakeSnapshot();
    }
    if (step < Steps().size()) {
        Steps()[step]();
    } else {
        TPlatform::Get()->PostQuit(0);
    }
}

using TextFieldRun = FrameworkRun;

TEST_F(TextFieldRun, TypingEditingTabbingAndPastingThroughTheDesktopsEvents) {
    Notes() = TRunNotes();
    const int code = FrameworkMain(nullptr, nullptr, "--multiple", 1, &Init, &Event, &Draw, &Update,
                                   nullptr, false);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Notes().displayWidth, 800);
    EXPECT_EQ(Notes().displayHeight, 600);
    const std::vector<TSnapshot>& shots = Notes().snapshots;
    ASSERT_EQ(shots.size(), Steps().size());
    struct Expected {
        const char* focus;
        const char* text;
        int changes;
        int unhandledKeys;
    } expected[] = {
        {"name", "abc", 3, 0},      {"name", "abc<b>", 3, 0}, {"name", "ab<b>", 1, 0},
        {"name", "abb>", 0, 0},     {"name", "abb>", 0, 0},   {"name", "abb>", 0, 0},
        {"name", "abb>", 1, 2},     {"secret", "", 0, 0},     {"secret", "pw!", 3, 0},
        {"short", "", 0, 0},        {"short", "abc", 3, 0},   {"name", "abb>", 0, 0},
        {"name", "01356789", 1, 0},
    };
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].focus, expected[i].focus) << "step " << i;
        EXPECT_EQ(shots[i].text, expected[i].text) << "step " << i;
        EXPECT_EQ(shots[i].changes, expected[i].changes) << "step " << i;
        EXPECT_EQ(shots[i].unhandledKeys, expected[i].unhandledKeys) << "step " << i;
        EXPECT_FALSE(shots[i].boldRun) << "step " << i;
    }
    // Typed markup is shown as typed, and a password as stars.
    EXPECT_NE(shots[1].display.find("abc\\<b>"), std::string::npos) << shots[1].display;
    EXPECT_EQ(shots[8].display.find_first_not_of("*"), shots[8].display.find('<'))
        << shots[8].display;
    EXPECT_EQ(shots[8].display.substr(0, 3), "***");
}

}  // namespace
}  // namespace text_field_run_test
