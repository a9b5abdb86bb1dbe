/*
 * Checks a modal dialog as it sits on a root screen: hot keys, Enter and Escape buttons, link and
 * close messages, and the bookkeeping of mouse windows and opaque children. Key events go in
 * through the window manager and show up in two records. The probe dialog writes the calls it
 * receives to `log`, while a listener on the manager writes to `messages`. Comparing the two shows
 * whether a message stopped at the dialog or travelled on.
 */
#include "core/window/modal_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/key_names.h"
#include "core/text/format.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/window_manager.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/window_probe.h"

namespace KS50 {
namespace {

using test::TCallLog;
using test::TProbeModal;
using test::TProbeWindow;

// A button that counts its presses.
class TCountingButton : public TButton {
public:
    explicit TCountingButton(const char* name) { SetName(name); }
    // Counts first, then runs the real press, so the button's message is still sent.
    bool Press() override {
        ++presses;
        return TButton::Press();
    }
    int presses = 0;
};

// A dialog on a root screen; targetless messages are recorded by a listener.
class ModalWindowTest : public ::testing::Test {
protected:
    ModalWindowTest() {
        manager.SetRootWindow(new TModalWindow);
        manager.GetRootWindow()->SetSize(800, 600);
        dialog = new TProbeModal(&log, "dialog", TRect());
        manager.PushModal(dialog);
        manager.AddMessageListener(std::make_unique<test::TMessageRecorder>(&messages));
    }
    // Shutdown must run here, in the body: `log` and `messages` are declared after the manager and
    // so die before it, while the dialog and the listener hold pointers to them.
    ~ModalWindowTest() override { manager.Shutdown(); }

    // The name is what SetHotKey refers to. `flags` are added to those a button starts with, so it
    // stays visible. The dialog adopts the button; the test merely borrows the pointer.
    TCountingButton* Button(const char* name, std::uint32_t flags = 0) {
        auto* button = new TCountingButton(name);
        button->SetFlags(button->GetFlags() | flags);
        dialog->AdoptChild(button, false);
        return button;
    }
    // The messages the dialog was offered.
    TCallLog Delivered() const {
        TCallLog delivered;
        for (const std::string& line : log) {
            if (line.find(":message ") != std::string::npos) {
                delivered.push_back(line);
            }
        }
        return delivered;
    }
    // `detail` is a key code for kEventKeyDown and a character for kEventChar; one keystroke is
    // played as the first followed by the second.
    TEvent Key(int kind, int detail, int modifiers = 0) {
        TEvent event;
        event.kind = kind;
        event.detail = detail;
        event.modifiers = modifiers;
        return event;
    }

    // Declared before the manager, so it is built first and outlives it.
    FakePlatformServices platform;
    TWindowManager manager;
    TProbeModal* dialog;
    TCallLog log;
    std::vector<std::string> messages;
};

// Spellings of one key must give one text, or a binding would miss its key press: shift comes
// before ctrl, "control" shortens to "ctrl", a single letter goes to upper case and a named key to
// lower case. A leading "@" is kept, and alone it stays as it is.
TEST(HotKeyNames, NormaliseModifiersAndCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl-Shift-s", "shift-ctrl-S"},
        {"shift-ctrl-S", "shift-ctrl-S"},
        {"shift-control-s", "shift-ctrl-S"},
        {"Escape", "escape"},
        {"@a", "@A"},
        {"@Escape", "@escape"},
        {"alt-F1", "alt-f1"},
        {"@", "@"},
        {"p", "P"},
        {"ctrl-p", "ctrl-P"},
    };
    for (const auto& [text, normalised] : cases) {
        EXPECT_EQ(TModalWindow::NormalizeHotKey(text), normalised) << text;
    }
}

TEST_F(ModalWindowTest, HotKeysPressTheirButtonAndSwallowTheCharacter) {
    TCountingButton* pause = Button("Pause");
    TCountingButton* help = Button("Help");
    TCountingButton* back = Button("Back");
    dialog->SetHotKey("ctrl-p", "Pause");
    // With "@" the key matches whether or not a modifier is held: F1 is pressed below with shift,
    // Escape without.
    dialog->SetHotKey("@F1", "Help");
    dialog->SetHotKey("@Escape", "Back");

    manager.HandleEvent(Key(kEventKeyDown, 'P', kModCtrl));
    EXPECT_EQ(pause->presses, 1);
    manager.HandleEvent(Key(kEventChar, 'p'));  // swallowed: no Enter/Escape lookup, no message
    manager.HandleEvent(Key(kEventKeyDown, kKeyF1, kModShift));
    EXPECT_EQ(help->presses, 1);
    manager.HandleEvent(Key(kEventChar, 0));
    manager.HandleEvent(Key(kEventKeyDown, kKeyEscape));
    EXPECT_EQ(back->presses, 1);
    // Swallowed too; otherwise this character would start the Escape lookup after the hot key has
    // already done its work.
    manager.HandleEvent(Key(kEventChar, kKeyEscape));

    // An empty button name removes the binding. The different spelling still finds "ctrl-p", since
    // both normalise to "ctrl-P".
    dialog->SetHotKey("Ctrl-P", "");
    manager.HandleEvent(Key(kEventKeyDown, 'P', kModCtrl));
    EXPECT_EQ(pause->presses, 1);
    // The buttons' messages go to the dialog; the unbound key to the script.
    EXPECT_EQ(messages, (std::vector<std::string>{"4 raw:P"}));
    // Kind 3 is a button press, which ends at the dialog. Kind 4 is the unbound key, which the
    // dialog is offered first and which then reaches the listener as well.
    EXPECT_EQ(Delivered(), (TCallLog{"dialog:message 3 Pause", "dialog:message 3 Help",
                                     "dialog:message 3 Back", "dialog:message 4 raw:P"}));
}

// A binding whose button does not exist still uses up the key: an error is logged, no raw key
// message goes out, and the character that follows is swallowed.
TEST_F(ModalWindowTest, AHotKeyForAMissingButtonStillCounts) {
    test::TLogCapture capture;
    dialog->SetHotKey("x", "Nowhere");
    manager.HandleEvent(Key(kEventKeyDown, 'X'));
    EXPECT_NE(capture.Text().find("ERROR: Hot key button not found. Button:'Nowhere'"),
              std::string::npos);
    EXPECT_TRUE(messages.empty());
    log.clear();
    manager.HandleEvent(Key(kEventChar, 'x'));  // the swallowed character
    EXPECT_TRUE(log.empty());
}

TEST_F(ModalWindowTest, EnterAndEscapeRunTheActiveDefaultAndCancelButtons) {
    TCountingButton* ok = Button("ok", kWindowDefaultButton);
    Button("cancel", kWindowCancelButton | kWindowCloseButton);
    manager.HandleEvent(Key(kEventChar, '\r'));
    // The default action at once; the button's press (it has no command of its own) through
    // the queue.
    EXPECT_EQ(log, (TCallLog{"dialog:char \r", "dialog:message 2 ", "dialog:message 3 ok"}));

    log.clear();
    // A hidden default button is not pressed, yet the dialog still gets its default action,
    // message 2.
    ok->SetFlags(ok->GetFlags() & ~kWindowVisible);
    manager.HandleEvent(Key(kEventChar, '\r'));
    EXPECT_EQ(log, (TCallLog{"dialog:char \r", "dialog:message 2 "}));

    log.clear();
    manager.HandleEvent(Key(kEventChar, 'q'));  // neither key: not consumed
    EXPECT_EQ(log, (TCallLog{"dialog:char q"}));

    // Escape presses the close button: the dialog's close message pops it.
    manager.HandleEvent(Key(kEventChar, 27));
    EXPECT_EQ(manager.GetTopModal(), manager.GetRootWindow());
}

// The text after "http=" goes to the platform. With nothing after it the message still counts as
// handled but opens nothing, so one address is recorded for two handled cases. A bare address
// without the prefix is not a link message.
TEST_F(ModalWindowTest, LinksOpenThroughThePlatformOnly) {
    struct TCase {
        const char* name;
        bool handled;
    };
    for (const TCase& c : {TCase{"http=https://example.com/a", true}, TCase{"http=", true},
                           TCase{"https://example.com", false}}) {
        TMessage message(TMessage::kGeneric, c.name, nullptr);
        EXPECT_EQ(dialog->OnMessage(&message), c.handled) << c.name;
    }
    EXPECT_EQ(platform.openedUrls, (std::vector<TString>{"https://example.com/a"}));

    TMessage unnamedClose(TMessage::kCloseWindow, "", nullptr);
    EXPECT_FALSE(dialog->OnMessage(&unnamedClose));
}

TEST_F(ModalWindowTest, MouseListHoldsEachWindowOnce) {
    TWindow* window = Button("b");
    dialog->AddMouseWindow(window);
    dialog->AddMouseWindow(window);
    EXPECT_EQ(dialog->GetMouseWindows().GetCount(), 1);
    // The dialog is not in its own list, so removing it changes nothing. The changed mark is still
    // unset here, after the two additions as well; removing a listed window sets it.
    dialog->RemoveMouseWindow(dialog);
    EXPECT_FALSE(dialog->IsMouseListChanged());
    dialog->RemoveMouseWindow(window);
    EXPECT_TRUE(dialog->IsMouseListChanged());
    EXPECT_FALSE(dialog->HasMouseWindow(window));
}

// The dialog takes the opaque flag from an opaque child of its own size. Adopting or orphaning the
// child, resizing it and changing its flags each bring the dialog's flag up to date.
TEST_F(ModalWindowTest, CoveringFollowsTheOpaqueWindows) {
    dialog->SetSize(400, 300);
    auto* cover = new TWindow;
    cover->SetSize(400, 300);
    cover->SetFlags(cover->GetFlags() | kWindowOpaque);
    dialog->AdoptChild(cover, false);
    EXPECT_TRUE(dialog->HasFlags(kWindowOpaque));

    cover->SetPosition(10, 0);  // moving does not change the bookkeeping
    EXPECT_TRUE(dialog->HasFlags(kWindowOpaque));
    cover->SetPosition(0, 0);
    // One pixel short of the dialog's 400 is enough to lose the cover.
    cover->SetSize(399, 300);
    EXPECT_FALSE(dialog->HasFlags(kWindowOpaque));
    cover->SetSize(400, 300);
    EXPECT_TRUE(dialog->HasFlags(kWindowOpaque));
    cover->SetFlags(cover->GetFlags() & ~kWindowOpaque);
    EXPECT_FALSE(dialog->HasFlags(kWindowOpaque));
    cover->SetFlags(cover->GetFlags() | kWindowOpaque);
    dialog->OrphanChild(cover);
    EXPECT_FALSE(dialog->HasFlags(kWindowOpaque));
    // Once orphaned, the child no longer belongs to the dialog, so the test hands it to the
    // manager to destroy.
    manager.SafeDestroyWindow(cover);
}

TEST_F(ModalWindowTest, IdTextAndClosedMessage) {
    // The serial in hex, padded on the left with spaces to eight places: a serial of 0x1f would
    // give six spaces and "1f".
    EXPECT_EQ(dialog->GetIdString(), Format("%8x", dialog->GetSerial()));
    EXPECT_EQ(dialog->GetIdString().Length(), 8);
    // Copied before the pop, because the dialog must not be read once pending destroys are
    // flushed. The closed message, kind 6, names the dialog by this text.
    const std::string id = dialog->GetIdString().CStr();
    manager.PopModal();
    manager.FlushPendingDestroys();
    manager.DispatchQueuedMessages();
    EXPECT_EQ(messages, (std::vector<std::string>{"6 " + id}));
}

}  // namespace
}  // namespace KS50
