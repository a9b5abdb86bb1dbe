#include "core/window/window_manager.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <vector>

#include "core/input/event.h"
#include "core/input/key_names.h"
#include "core/thread/task.h"
#include "core/window/clock.h"
#include "core/window/message.h"
#include "core/window/screen.h"
#include "core/window/window_script.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/window_probe.h"

namespace KS50 {
namespace {

// A task that records the phases it was stepped in.
class PhaseTask : public TTask {
public:
    explicit PhaseTask(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
    bool IsReady(int phase) override {
        phase_ = phase;
        return true;
    }
    bool Execute() override {
        log_->push_back(tag_ * 10 + phase_);
        return true;
    }

private:
    std::vector<int>* log_;
    int tag_;
    int phase_ = -1;
};

// Tells when it is drawn and when it dies.
class ProbeWindow : public TModalWindow {
public:
    ProbeWindow(std::vector<TString>* events, const char* name) : events_(events) { SetName(name); }
    ~ProbeWindow() override { events_->push_back(GetName() + " deleted"); }
    void Draw() override { events_->push_back(GetName() + " drawn"); }

private:
    std::vector<TString>* events_;
};

TEST(WindowManager, RootScreenLiesAtTheBottomWithTheFocus) {
    FakePlatformServices platform;
    TWindowManager manager;
    EXPECT_EQ(TWindowManager::Get(), &manager);
    auto* screen = new TScreen;
    manager.SetRootWindow(screen);
    screen->SetSize(1024, 768);

    EXPECT_EQ(manager.GetRootWindow(), screen);
    EXPECT_EQ(manager.GetTopModal(), screen);
    EXPECT_EQ(manager.GetFocus(), screen);
    EXPECT_EQ(screen->GetName(), "_screen_");
    EXPECT_STREQ(screen->GetClassName(), "TScreen");
    EXPECT_TRUE(screen->IsKindOf(TModalWindow::ClassId()));
    EXPECT_TRUE(screen->IsKindOf(TWindow::ClassId()));
    EXPECT_EQ(screen->GetFlags() & (kWindowModal | kWindowOpaque | kWindowSpareFlag),
              unsigned(kWindowModal | kWindowOpaque | kWindowSpareFlag));
    EXPECT_FALSE(screen->GetClock()->IsPaused());
    EXPECT_EQ(CreateWindowFromClassId(TScreen::ClassId()), nullptr);
}

TEST(WindowManager, UpdateAndDrawRunTheTaskListPhases) {
    FakePlatformServices platform;
    TWindowManager manager;
    std::vector<int> steps;
    platform.tasks.Add(std::make_unique<PhaseTask>(&steps, 1));
    auto* screen = new TScreen;
    manager.SetRootWindow(screen);
    screen->GetTaskList().Add(std::make_unique<PhaseTask>(&steps, 2));

    EXPECT_TRUE(manager.Update());
    EXPECT_TRUE(manager.Draw());
    EXPECT_EQ(steps, (std::vector<int>{10, 20, 11, 21}));
    EXPECT_FALSE(manager.IsRedrawNeeded());

    // No draw phase while the device cannot draw.
    steps.clear();
    platform.deviceReady = false;
    manager.Draw();
    EXPECT_TRUE(steps.empty());
}

TEST(WindowManager, StepsWithoutPlatformOrModalWindowDoNothing) {
    TWindowManager manager;
    EXPECT_FALSE(manager.Update());
    EXPECT_FALSE(manager.Draw());
    FakePlatformServices platform;
    EXPECT_TRUE(manager.Update());
    EXPECT_FALSE(manager.Draw());
}

TEST(WindowManager, ModalWindowsStackDrawAndPopInOrder) {
    FakePlatformServices platform;
    std::vector<TString> events;
    {
        TWindowManager manager;
        auto* root = new ProbeWindow(&events, "root");
        manager.SetRootWindow(root);
        root->SetSize(800, 600);
        auto* dialog = new ProbeWindow(&events, "dialog");
        manager.PushModal(dialog);
        EXPECT_EQ(dialog->GetWidth(), 800);  // width 0 takes the parent's size
        EXPECT_EQ(dialog->GetHeight(), 600);
        EXPECT_TRUE(root->GetClock()->IsPaused());
        auto* sized = new ProbeWindow(&events, "sized");
        sized->SetSize(10, 20);
        manager.PushModal(sized);
        EXPECT_EQ(sized->GetWidth(), 10);

        manager.Draw();
        EXPECT_EQ(events, (std::vector<TString>{"root drawn", "dialog drawn", "sized drawn"}));

        events.clear();
        manager.PopModal();
        EXPECT_EQ(manager.GetTopModal(), dialog);
        EXPECT_EQ(manager.GetFocus(), dialog);
        EXPECT_TRUE(events.empty());  // condemned, alive until the next update
        manager.Update();
        EXPECT_EQ(events, (std::vector<TString>{"sized deleted"}));
        events.clear();
    }
    EXPECT_EQ(events, (std::vector<TString>{"dialog deleted", "root deleted"}));
    EXPECT_EQ(TWindowManager::Get(), nullptr);
}

TEST(WindowManager, CondemningTwiceWarnsAndDeletesOnce) {
    test::TLogCapture log;
    TWindowManager manager;
    auto* window = new TWindow;
    window->SetName("twice");
    manager.SafeDestroyWindow(window);
    manager.SafeDestroyWindow(window);
    manager.FlushPendingDestroys();
    EXPECT_NE(log.Text().find("Warning:: Calling SafeDestroyWindow twice on the same window["),
              std::string::npos);
    EXPECT_NE(log.Text().find(":twice]"), std::string::npos);
}

TEST(WindowManager, ScriptJoinsThePlatformTaskListAndGetsSetTopModalOnly) {
    FakePlatformServices platform;
    TWindowManager manager;
    auto script = std::make_unique<TWindowScript>();
    TWindowScript* raw = script.get();
    manager.SetScript(std::move(script));
    EXPECT_EQ(manager.GetScript(), raw);
    EXPECT_TRUE(platform.tasks.Contains(raw));

    EXPECT_FALSE(manager.SetScriptFlag(true));
    EXPECT_TRUE(manager.SetScriptFlag(false));

    std::vector<TString> events;
    manager.SetRootWindow(new ProbeWindow(&events, "root"));
    manager.PushModal(new ProbeWindow(&events, "top"));
    raw->DoLuaString("SetTopModalOnly(true)");
    manager.Draw();
    EXPECT_EQ(events, (std::vector<TString>{"top drawn"}));
    manager.Shutdown();
}

TEST(WindowScript, RandomAndClipboardFunctionsReachTheApplicationObject) {
    FakePlatformServices platform;
    TWindowScript script;
    script.DoLuaString("r = RandRange(2, 5); f = RandFloat(); ok = StringToClipboard('hello')");
    EXPECT_EQ(script.GetGlobalNumber("r"), 7);
    EXPECT_EQ(platform.rangeCalls, (std::vector<std::pair<int, int>>{{2, 5}}));
    EXPECT_EQ(script.GetGlobalNumber("f"), 0.25);
    EXPECT_EQ(platform.clipboard, "hello");
    EXPECT_EQ(script.GetGlobalString("ok"), "");  // a boolean is neither string nor number
    script.DoLuaString("okText = tostring(ok)");
    EXPECT_EQ(script.GetGlobalString("okText"), "true");
}

using test::TCallLog;
using test::TProbeModal;
using test::TProbeWindow;

using test::Input;

// Dialogs pushed over the root probe.
class WindowStack : public test::TProbeTree {
protected:
    TProbeModal* Push(const char* name, const TRect& rect = TRect()) {
        auto* dialog = new TProbeModal(&log, name, rect);
        manager.PushModal(dialog);
        return dialog;
    }
};

TEST_F(WindowStack, PopsByNameIdAndNeverTheRoot) {
    TProbeModal* a = Push("a");
    Push("b");
    Push("c");
    manager.PopModalWindow("b");  // the second from the top: two go
    EXPECT_EQ(manager.GetTopModal(), a);
    EXPECT_FALSE(a->GetClock()->IsPaused());

    Push("d");
    a->GetClock()->Pause();
    manager.PopModalWindow("nobody");
    EXPECT_EQ(manager.GetTopModal()->GetName(), "d");
    manager.PopModalWindow(a->GetIdString());
    EXPECT_EQ(manager.GetTopModal(), root);
    EXPECT_FALSE(root->GetClock()->IsPaused());

    test::TLogCapture capture;
    Push("e");
    manager.PopModalWindow("root");
    EXPECT_EQ(manager.GetTopModal(), root);
    EXPECT_EQ(manager.GetRootWindow(), root);
    EXPECT_NE(capture.Text().find("names the root screen"), std::string::npos);
}

TEST_F(WindowStack, PoppedDialogsTellTheirWindowsAndPostTheirClosing) {
    TProbeModal* a = Push("a");
    Child(Child(a, "panel", TRect()), "leaf", TRect());
    const std::string id = a->GetIdString().CStr();
    manager.PopModal();
    EXPECT_EQ(log, (TCallLog{"leaf:popped", "panel:popped"}));
    EXPECT_EQ(manager.GetFocus(), root);
    manager.Update();  // deletes the dialog, whose farewell waits for the next dispatch
    manager.DispatchQueuedMessages();
    EXPECT_EQ(messages, (std::vector<std::string>{"6 " + id}));
}

TEST_F(WindowStack, CondemnedWindowsLiveUntilTheNextEventAndLoseTheirMessages) {
    TProbeModal* a = Push("a");
    TProbeWindow* panel = Child(a, "panel", TRect(0, 0, 10, 10));
    TProbeWindow* inner = Child(panel, "inner", TRect(0, 0, 5, 5));
    manager.PostMessage(std::make_unique<TMessage>(TMessage::kGeneric, "for inner", inner));
    a->OrphanChild(panel);
    manager.SafeDestroyWindow(panel);
    EXPECT_EQ(panel->GetName(), "panel");  // still alive

    // The message goes to the focus window instead, through the listeners.
    manager.HandleEvent(Input(kEventActivate, 0, 0));
    EXPECT_EQ(messages, (std::vector<std::string>{"0 for inner"}));
    EXPECT_EQ(log, (TCallLog{"a:message 0 for inner"}));
}

TEST(WindowManagerMessages, DispatchStopsAfterItsShareOfMessages) {
    // Answers every message with another one: a loop that must not freeze the game.
    struct TEcho : TWindowMessageListener {
        int heard = 0;
        bool OnMessage(TMessage*) override {
            ++heard;
            TWindowManager::Get()->PostMessage(
                std::make_unique<TMessage>(TMessage::kGeneric, "again", nullptr));
            return true;
        }
    };
    auto echo = std::make_unique<TEcho>();
    TEcho* raw = echo.get();
    TWindowManager fresh;
    fresh.AddMessageListener(std::move(echo));
    test::TLogCapture capture;
    fresh.PostMessage(std::make_unique<TMessage>(TMessage::kGeneric, "start", nullptr));
    fresh.DispatchQueuedMessages();
    EXPECT_EQ(raw->heard, TWindowManager::kMaxMessagesPerDispatch);
    EXPECT_EQ(fresh.GetQueuedMessageCount(), 1);
    EXPECT_NE(capture.Text().find("messages left for the next dispatch"), std::string::npos);
}

TEST_F(WindowStack, QuitMessagesEndTheLoopUnseen) {
    manager.PostMessage(std::make_unique<TMessage>(TMessage::kQuitNow, "", nullptr));
    manager.DispatchQueuedMessages();
    EXPECT_EQ(platform.quitCodes, (std::vector<int>{0}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowStack, UnhandledLeftUpReachesTheScriptAsMouseUp) {
    Child(root, "panel", TRect(100, 100, 200, 200));
    manager.HandleEvent(Input(kEventLeftButtonDown, 150, 150));
    manager.HandleEvent(Input(kEventLeftButtonUp, 150, 150));
    EXPECT_EQ(log, (TCallLog{"panel:down 50,50", "root:down 150,150", "panel:up 50,50",
                             "root:up 150,150", "root:message 4 mouse:up"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"4 mouse:up"}));
    EXPECT_EQ(manager.GetLastHitWindow()->GetName(), "panel");
}

TEST_F(WindowStack, UnhandledKeysBecomeKeyAndRawMessages) {
    TProbeWindow* field = Child(root, "field", TRect(0, 0, 10, 10));
    manager.SetFocus(field);
    manager.HandleEvent(Input(kEventKeyDown, 0, 0, 'A'));
    manager.HandleEvent(Input(kEventKeyDown, 0, 0, kKeyLeft));
    manager.HandleEvent(Input(kEventKeyUp, 0, 0, 'A'));
    field->handles = true;
    manager.HandleEvent(Input(kEventKeyDown, 0, 0, 'B'));
    EXPECT_EQ(messages, (std::vector<std::string>{"4 raw:A", "4 key:Left"}));

    // Without a focus window the top modal window gets the key and nothing is posted.
    manager.SetFocus(nullptr);
    manager.HandleEvent(Input(kEventKeyDown, 0, 0, 'C'));
    EXPECT_EQ(log.back(), "root:key 67");
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(WindowStack, ATrackingWindowHearsOnceWhenTheMouseLeaves) {
    TProbeWindow* button = Child(root, "button", TRect(100, 100, 200, 200));
    button->TrackMouse(true);
    manager.HandleEvent(Input(kEventMouseMove, 150, 150));
    manager.HandleEvent(Input(kEventMouseMove, 300, 300));
    manager.HandleEvent(Input(kEventMouseMove, 310, 310));
    // Unhandled by the holder, a move goes on by the usual route too. Outside: one leave; the
    // button dropped out of the list, so the move went on as usual.
    EXPECT_EQ(log, (TCallLog{"button:move 50,50", "root:move 150,150", "button:move 50,50",
                             "root:move 150,150", "button:leave", "root:move 300,300",
                             "root:move 310,310"}));
}

TEST_F(WindowStack, ADraggingWindowKeepsEveryMouseEvent) {
    TProbeWindow* thumb = Child(root, "thumb", TRect(100, 100, 200, 200), true);
    thumb->untrackOnLeave = false;
    thumb->TrackMouse(true);
    manager.HandleEvent(Input(kEventMouseMove, 300, 90));
    manager.HandleEvent(Input(kEventLeftButtonUp, 50, 50));
    EXPECT_EQ(log,
              (TCallLog{"thumb:leave", "thumb:move 200,-10", "thumb:leave", "thumb:up -50,-50"}));
    EXPECT_TRUE(messages.empty());  // handled: no mouse:up, and no dispatch either

    // In relative mouse mode moves reach only the windows holding the mouse, unconverted.
    log.clear();
    platform.mouseMode = 1;
    thumb->handles = false;
    manager.HandleEvent(Input(kEventMouseMove, 3, -2));
    EXPECT_EQ(log, (TCallLog{"thumb:move 3,-2", "root:move 103,98"}));
}

TEST_F(WindowStack, ALeaveOfTheGameWindowTellsTheTrackingWindows) {
    TProbeWindow* first = Child(root, "first", TRect(0, 0, 10, 10));
    TProbeWindow* second = Child(root, "second", TRect(0, 0, 10, 10));
    first->TrackMouse(true);
    second->TrackMouse(true);
    manager.HandleEvent(Input(kEventMouseLeave, 0, 0));
    EXPECT_EQ(log, (TCallLog{"first:leave", "second:leave"}));
}

TEST_F(WindowStack, ADialogTakesTheMouseFromTheWindowsBeneath) {
    // A press beneath opens a dialog; its release lands on the dialog. Once the dialog is
    // gone, the next press belongs to the window under the pointer, not to the one that held
    // the mouse before the dialog came.
    TProbeWindow* scene = Child(root, "scene", TRect(0, 0, 400, 400), true);
    scene->untrackOnLeave = false;
    Child(root, "pause", TRect(300, 0, 340, 40), true);
    scene->TrackMouse(true);
    Push("dialog");
    EXPECT_FALSE(root->HasMouseWindow(scene));
    manager.PopModal();
    log.clear();
    manager.HandleEvent(Input(kEventLeftButtonDown, 310, 10));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "pause:down 10,10");
}

// A notice is kept on top: a dialog opened after it is the top while its opener fills it, and
// goes beneath the notice before anything is drawn or takes input; a full-screen opaque one
// hides what lies beneath but not the notice. Closing a dialog beneath leaves the notice up, in
// the order of the windows kept on top; the notice's own close uncovers the dialog.
TEST_F(WindowStack, AWindowKeptOnTopStaysAboveEveryWindowOpenedAfterIt) {
    TProbeModal* game = Push("game");
    TProbeModal* notice = Push("notice");
    notice->SetKeptOnTop(true);
    TProbeModal* hint = Push("hint");
    EXPECT_EQ(manager.GetTopModal(), hint);
    log.clear();
    manager.Draw();
    EXPECT_EQ(log, (TCallLog{"root:draw", "game:draw", "hint:draw", "notice:draw"}));
    EXPECT_EQ(manager.GetTopModal(), notice);
    EXPECT_EQ(manager.GetFocus(), notice);
    EXPECT_EQ(notice->GetParent(), hint);
    EXPECT_EQ(hint->GetParent(), game);
    EXPECT_TRUE(hint->GetClock()->IsPaused());
    EXPECT_FALSE(notice->GetClock()->IsPaused());
    log.clear();
    manager.HandleEvent(Input(kEventLeftButtonDown, 10, 10));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "notice:down 10,10");

    // A full-screen opaque dialog hides what lies beneath it, but not the notice.
    auto* cover = new TWindow;
    cover->SetSize(800, 600);
    cover->SetFlags(cover->GetFlags() | kWindowOpaque);
    TProbeModal* opaque = Push("opaque");
    opaque->AdoptChild(cover, false);
    log.clear();
    manager.Draw();
    EXPECT_EQ(log, (TCallLog{"opaque:draw", "notice:draw"}));

    TProbeModal* second = Push("second");
    second->SetKeptOnTop(true);
    manager.PopModalWindow("hint");  // the opaque dialog above it goes too
    EXPECT_EQ(manager.GetTopModal(), second);
    EXPECT_EQ(second->GetParent(), notice);
    EXPECT_EQ(notice->GetParent(), game);
    manager.PopModalWindow(second->GetIdString());
    manager.PopModalsAbove(game);
    EXPECT_EQ(manager.GetTopModal(), notice);
    EXPECT_FALSE(notice->GetClock()->IsPaused());

    TProbeModal* dialog = Push("dialog");
    manager.Update();
    manager.PopModalWindow(notice->GetIdString());
    EXPECT_EQ(manager.GetTopModal(), dialog);
    EXPECT_EQ(manager.GetFocus(), dialog);
    EXPECT_FALSE(dialog->GetClock()->IsPaused());
    EXPECT_EQ(dialog->GetParent(), game);
}

// A notice's button opens the windows it leads to (the credits and their summary at the end of
// a game given up unsaved), then the notice closes itself in the same update: they stay, in
// their order, the last one on top.
TEST_F(WindowStack, ANoticeClosingItselfLeavesTheWindowsItsButtonOpened) {
    TProbeModal* game = Push("game");
    TProbeModal* notice = Push("notice");
    notice->SetKeptOnTop(true);
    manager.Update();
    TProbeModal* credits = Push("credits");
    TProbeModal* summary = Push("summary");
    manager.PopModalWindow(notice->GetIdString());
    EXPECT_EQ(manager.GetTopModal(), summary);
    EXPECT_EQ(manager.GetFocus(), summary);
    EXPECT_EQ(summary->GetParent(), credits);
    EXPECT_EQ(credits->GetParent(), game);
    EXPECT_FALSE(summary->GetClock()->IsPaused());
    manager.Update();
    EXPECT_EQ(manager.GetTopModal(), summary);
}

TEST_F(WindowStack, OnlyAFullScreenOpaqueDialogHidesWhatLiesBeneath) {
    TProbeModal* a = Push("a");
    TProbeModal* small = Push("small", TRect(10, 10, 100, 100));
    auto* cover = new TWindow;
    cover->SetSize(90, 90);
    cover->SetFlags(cover->GetFlags() | kWindowOpaque);
    small->AdoptChild(cover, false);
    EXPECT_TRUE(small->HasFlags(kWindowOpaque));
    manager.Draw();
    EXPECT_EQ(log, (TCallLog{"root:draw", "a:draw", "small:draw"}));

    log.clear();
    auto* full = new TWindow;
    full->SetSize(800, 600);
    full->SetFlags(full->GetFlags() | kWindowOpaque);
    a->AdoptChild(full, false);
    manager.Draw();
    EXPECT_EQ(log, (TCallLog{"a:draw", "small:draw"}));

    // The cover shrinks: the windows beneath show again.
    log.clear();
    full->SetSize(800, 599);
    manager.Draw();
    EXPECT_EQ(log, (TCallLog{"root:draw", "a:draw", "small:draw"}));
}

}  // namespace
}  // namespace KS50
