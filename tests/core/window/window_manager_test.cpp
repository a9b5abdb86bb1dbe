#include "core/window/window_manager.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <vector>

#include "core/thread/task.h"
#include "core/window/clock.h"
#include "core/window/screen.h"
#include "core/window/window_script.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/window/fake_platform_services.h"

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

    EXPECT_FALSE(manager.SetUseStringTable(true));
    EXPECT_TRUE(manager.SetUseStringTable(false));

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

}  // namespace
}  // namespace KS50
