#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "platform/device_host.h"
#include "platform/display_modes.h"
#include "platform/main_loop.h"
#include "platform/machine_specs.h"
#include "platform/platform_data.h"
#include "port/input/input_event.h"
#include "port/input/key_codes.h"
#include "tests/port/gfx/recording_device.h"
#include "port/gfx/device.h"
#include "port/gfx/gl/gl_device.h"
#include "port/input/event_pump.h"
#include "port/window/display_modes.h"
#include "port/window/window.h"
#include "tests/platform/shell/shell_fixture.h"
#include "tests/port/window/headless.h"
#include "tests/hang_bound.h"

namespace {

using KS50::TDisplayMode;
using KS50::TDisplayModeList;

std::vector<std::string> Listed(const TDisplayModeList& list) {
    std::vector<std::string> out;
    for (const TDisplayMode* m = list.Next(nullptr); m; m = list.Next(m))
        out.push_back(std::to_string(m->width) + "x" + std::to_string(m->height) + "x" +
                      std::to_string(m->bitsPerPixel));
    return out;
}

TEST(DisplayModeList, OrdersByAreaTimesDepthAndKeepsTheFirstOfEqualProducts) {
    TDisplayModeList list;
    list.Add(new TDisplayMode{1024, 768, 32});
    list.Add(new TDisplayMode{800, 600, 32});
    list.Add(new TDisplayMode{1024, 768, 16});
    list.Add(new TDisplayMode{600, 800, 32});  // same product as 800 x 600 x 32: dropped
    list.Add(new TDisplayMode{1024, 768, 32});
    EXPECT_EQ(Listed(list), (std::vector<std::string>{"1024x768x16", "800x600x32", "1024x768x32"}));
    const TDisplayMode absent{1, 1, 1};
    EXPECT_EQ(list.Next(&absent), nullptr);
    list.Clear();
    EXPECT_EQ(list.Next(nullptr), nullptr);
}

TEST(DisplayModes, WindowFitsOnlyWhenTheDesktopIsStrictlyLarger) {
    struct Case {
        int desktopWidth, desktopHeight, width, height;
        bool fits;
    };
    // Classic frame: 12 pixels across, 35 down (edges, sizing borders and the caption).
    const Case cases[] = {
        {1024, 768, 1024, 768, false}, {1920, 1080, 1024, 768, true}, {1036, 803, 1024, 768, false},
        {1037, 804, 1024, 768, true},  {1037, 803, 1024, 768, false}, {1280, 1024, 1024, 768, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KS50::CanFitWindowOn(c.desktopWidth, c.desktopHeight, 12, 35, c.width, c.height),
                  c.fits)
            << c.desktopWidth << "x" << c.desktopHeight;
}

std::vector<int>& DeviceEvents() {
    static std::vector<int> events;
    return events;
}

// A record with a real window and device on the offscreen driver.
class LiveDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        port_test::UseHeadlessVideo();
        KS50::TDeviceServices services;
        services.deviceEvent = [](int event) { DeviceEvents().push_back(event); };
        KS50::SetDeviceServices(services);
        DeviceEvents().clear();
        record_->deviceHost = std::make_unique<KS50::TDeviceHost>();
        KS50::RegisterDeviceHooks(*record_->deviceHost, &*record_);
    }
    void TearDown() override {
        record_->deviceHost.reset();
        KS50::SetDeviceServices({});
    }
    shell_test::AttachedRecord record_;
};

TEST_F(LiveDisplay, FirstRequestMakesTheWindowAndTheDeviceAtTheRequestedSize) {
    record_->SetDisplayMode(1024, 768, false, false, 0);
    KS50::TDeviceHost& host = *record_->deviceHost;
    ASSERT_NE(host.GetWindow(), nullptr);
    ASSERT_NE(host.GetDevice(), nullptr);
    EXPECT_EQ(host.GetWindow()->ClientSize(), (port::Size{1024, 768}));
    EXPECT_EQ(host.GetDevice()->GetPresentParameters().backBufferWidth, 1024u);
    EXPECT_EQ(host.GetDevice()->GetPresentParameters().backBufferHeight, 768u);
    EXPECT_EQ(DeviceEvents(), (std::vector<int>{2, 1, 0}));

    int width = 0, height = 0, samples = -1;
    bool fullScreen = true, letterbox = true;
    record_->GetDisplayMode(&width, &height, &fullScreen, &letterbox, &samples);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(letterbox);
    EXPECT_EQ(samples, 0);
    // A window that does not fit the desktop became full screen.
    EXPECT_EQ(fullScreen, !KS50::CanFitWindow(1024, 768));
}

// A window's surface need not follow a later change of size (the offscreen driver's does
// not): one made at 640 x 480 and then sized to the mode had every frame copied into it.
TEST_F(LiveDisplay, TheWindowIsMadeAtTheModesSizeAndFramesAreDrawnStraightIntoIt) {
    record_->SetDisplayMode(320, 240, false, false, 0);
    KS50::TDeviceHost& host = *record_->deviceHost;
    ASSERT_NE(host.GetWindow(), nullptr);
    EXPECT_EQ(host.GetWindow()->DrawableSize(), (port::Size{320, 240}));
    auto* device = dynamic_cast<port::gfx::gl::GlDevice*>(host.GetDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->DrawsIntoWindow());
}

TEST_F(LiveDisplay, SwitchToTheCurrentStateTouchesNothing) {
    record_->SetDisplayMode(800, 600, false, false, 0);
    DeviceEvents().clear();
    EXPECT_TRUE(record_->SetFullScreen(record_->IsFullScreen()));
    EXPECT_TRUE(DeviceEvents().empty());
}

TEST_F(LiveDisplay, ALaterRequestResetsTheDeviceInPlace) {
    record_->SetDisplayMode(800, 600, false, false, 0);
    port::gfx::Device* device = record_->deviceHost->GetDevice();
    DeviceEvents().clear();
    record_->SetDisplayMode(640, 480, false, false, 0);
    EXPECT_EQ(record_->deviceHost->GetDevice(), device);
    EXPECT_EQ(DeviceEvents(), (std::vector<int>{4, 1, 0}));
    EXPECT_EQ(device->GetPresentParameters().backBufferWidth, 640u);
}

TEST_F(LiveDisplay, ALostDeviceIsResetBeforeTheNextFrameDraws) {
    static int draws = 0;
    draws = 0;
    record_->drawCallback = [] { ++draws; };
    record_->SetDisplayMode(640, 480, false, false, 0);
    KS50::TDeviceHost& host = *record_->deviceHost;
    host.RenderFrame();
    EXPECT_EQ(draws, 1);
    DeviceEvents().clear();
    host.SimulateDeviceLoss();
    host.RenderFrame();
    EXPECT_EQ(DeviceEvents(), (std::vector<int>{4, 1, 0}));
    EXPECT_FALSE(host.IsDeviceLost());
    EXPECT_EQ(draws, 2);
}

TEST_F(LiveDisplay, ShutdownMarksTheSettingAndDestroysTheDevice) {
    record_->SetDisplayMode(640, 480, false, false, 0);
    DeviceEvents().clear();
    record_->deviceHost->Shutdown();
    EXPECT_EQ(DeviceEvents(), (std::vector<int>{4, 3}));
    EXPECT_EQ(KS50::TSettings::Get("shutdown", ""), "1");
    EXPECT_EQ(record_->deviceHost->GetWindow(), nullptr);
}

TEST_F(LiveDisplay, MachineReportCarriesTheDevicesCapabilities) {
    record_->SetDisplayMode(640, 480, false, false, 0);
    const std::string specs = KS50::BuildMachineSpecs().CStr();
    for (const char* entry : {"<MaxTextureSize>", "<PixelShaderMask>", "<VertexShaderMask>",
                              "<MaxSimultaneousTextures>", "<FVFCaps>0</FVFCaps>"})
        EXPECT_NE(specs.find(entry), std::string::npos) << entry << specs;
    EXPECT_EQ(specs.find("NoDX9"), std::string::npos);
}

TEST_F(LiveDisplay, AltEnterTogglesTheDisplayAndQueuesTheNewState) {
    record_->SetDisplayMode(640, 480, false, false, 0);
    const bool before = record_->IsFullScreen();
    port::InputEvent altEnter;
    altEnter.kind = port::EventKind::kKeyDown;
    altEnter.key = port::key::kEnter;
    altEnter.modifiers = port::modifier::kAlt;
    record_->WindowProc(altEnter);
    // Going windowed needs a desktop larger than the window; full screen always works.
    const bool after = record_->IsFullScreen();
    if (before)
        EXPECT_EQ(after, !KS50::CanFitWindow(640, 480));
    else
        EXPECT_TRUE(after);
    ASSERT_EQ(record_->eventQueue.size(), 1u);
    EXPECT_EQ(record_->eventQueue.front().kind, KS50::kEventDisplayToggle);
    EXPECT_EQ(record_->eventQueue.front().detail, after ? 1 : 0);
    EXPECT_TRUE(shell_test::SeenEvents().empty());

    // A window hosted in a page leaves the key alone.
    record_->eventQueue.clear();
    record_->hosted = true;
    record_->WindowProc(altEnter);
    EXPECT_EQ(record_->IsFullScreen(), after);
    EXPECT_TRUE(record_->eventQueue.empty());
}

TEST_F(LiveDisplay, LetterboxedFullScreenClearsTheWholeBackBufferBeforeDrawing) {
    record_->SetDisplayMode(640, 480, true, true, 0);
    ASSERT_TRUE(record_->IsFullScreen());
    port::gfx::test::RecordingDevice device;
    KS50::OnFrameRender(device, 0, 0, &*record_);
    ASSERT_EQ(device.Count("Clear"), 1u);
    record_->letterbox = false;
    device.ClearRecord();
    KS50::OnFrameRender(device, 0, 0, &*record_);
    EXPECT_EQ(device.Count("Clear"), 0u);
}

// Where the game reads a press at a window point: through the host's own pump.
port::Point GameAt(KS50::TDeviceHost& host, int x, int y) {
    KS50::TLoopMessage message;
    while (host.TakeMessage(&message)) {
    }
    SDL_Event press;
    SDL_zero(press);
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = host.GetWindow()->Id();
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 1;
    press.button.x = x;
    press.button.y = y;
    SDL_PushEvent(&press);
    while (host.TakeMessage(&message))
        if (message.event.kind == port::EventKind::kMouseDown)
            return message.event.position;
    ADD_FAILURE() << "the press did not arrive";
    return {-1, -1};
}

TEST_F(LiveDisplay, PointersOnThePictureReachTheSameSpotOfTheGame) {
    struct Case {
        int width, height;
        bool fullScreen, letterbox;
    };
    // One record through every kind of mode in turn: each request also checks what the one
    // before it left behind.
    const Case cases[] = {
        {320, 240, false, false}, {640, 480, true, false},  {384, 384, true, true},
        {400, 250, true, true},   {384, 384, false, false},
    };
    for (const Case& c : cases) {
        record_->SetDisplayMode(c.width, c.height, c.fullScreen, c.letterbox, 0);
        KS50::TDeviceHost& host = *record_->deviceHost;
        // The game's picture is its area scaled uniformly into the window and centred there.
        const port::Size window = host.GetWindow()->WindowSize();
        const double scale =
            std::min(double(window.width) / c.width, double(window.height) / c.height);
        const double left = (window.width - c.width * scale) / 2;
        const double top = (window.height - c.height * scale) / 2;
        const auto pointAt = [&](double gameX, double gameY) {
            return port::Point{int(left + (gameX + 0.5) * scale), int(top + (gameY + 0.5) * scale)};
        };
        const port::Point targets[] = {{c.width / 2, c.height / 2},
                                       {0, 0},
                                       {c.width - 1, 0},
                                       {0, c.height - 1},
                                       {c.width - 1, c.height - 1}};
        for (const port::Point target : targets) {
            const port::Point window = pointAt(target.x, target.y);
            const port::Point reached = GameAt(host, window.x, window.y);
            EXPECT_NEAR(reached.x, target.x, 1) << c.width << "x" << c.height << " full screen "
                                                << c.fullScreen << " letterbox " << c.letterbox;
            EXPECT_NEAR(reached.y, target.y, 1) << c.width << "x" << c.height << " full screen "
                                                << c.fullScreen << " letterbox " << c.letterbox;
        }
        // Drawing places the game where the pointer finds it.
        int x = -1, y = -1;
        record_->GetLetterboxOffset(&x, &y);
        EXPECT_EQ((port::Point{x, y}), host.GetWindow()->Geometry().GameOffset());
    }
}

// The timer's pace, as far as a loaded machine lets it show: a tick reaches the host's messages
// however late the timer runs, and the timer never comes due more often than every quarter
// second. Load only delays a call of the timer, and SDL schedules each call a whole interval
// after the moment the one before it began, so the calls counted are bounded by the time that
// really passed: one call per interval, one more for the call that began before the count did,
// and one for the call that ends the count. The count starts at a call, so that a timer twice
// as fast fails it even when the machine delays its calls by a quarter.
TEST_F(LiveDisplay, TheWindowTimerTicksEveryQuarterSecond) {
    using port::EventPump;
    constexpr unsigned kInterval = KS50::TDeviceHost::kTimerMilliseconds;
    constexpr unsigned kCounted = 8;
    constexpr auto kLook = std::chrono::milliseconds(kInterval / 5);
    record_->SetDisplayMode(640, 480, false, false, 0);
    KS50::TDeviceHost& host = *record_->deviceHost;
    EXPECT_EQ(host.GetTimerInterval(), int(kInterval));
    const unsigned seen = EventPump::TimesTimerWasDue();
    ASSERT_TRUE(ks50_testing::WaitUntil([&] { return EventPump::TimesTimerWasDue() != seen; }));
    const Uint64 start = SDL_GetTicks64();
    const unsigned dueBefore = EventPump::TimesTimerWasDue();
    KS50::TLoopMessage message;
    while (host.TakeMessage(&message)) {
    }
    bool ticked = false;
    EXPECT_TRUE(ks50_testing::WaitUntil(
        [&] {
            while (host.TakeMessage(&message))
                ticked = ticked || message.kind == KS50::TLoopMessage::kTimer;
            return ticked && EventPump::TimesTimerWasDue() - dueBefore >= kCounted;
        },
        kLook));
    const unsigned due = EventPump::TimesTimerWasDue() - dueBefore;
    const Uint64 elapsed = SDL_GetTicks64() - start;
    EXPECT_LE(due, elapsed / kInterval + 2) << due << " calls in " << elapsed << " ms";
}

TEST(DisplayModes, ModesComeFromTheDisplay) {
    shell_test::AttachedRecord record;
    TDisplayModeList list;
    record->GetDisplayModes(&list);
    record->GetDisplayModes(nullptr);
    port::DisplayMode desktop;
    if (port::GetDesktopMode(&desktop)) {
        EXPECT_GE(list.Size(), 1u);
    }
}

}  // namespace

namespace {

TEST(DisplayModes, LetterboxOffsetCentresTheGameAndIsNeverNegative) {
    struct Case {
        int bufferWidth, bufferHeight, x, y;
    };
    const Case cases[] = {
        {1365, 768, 170, 0}, {1024, 819, 0, 25}, {1024, 768, 0, 0}, {800, 600, 0, 0}};
    KS50::TPlatformData record(nullptr, nullptr, "", 1, true);
    record.requestedWidth = 1024;
    record.requestedHeight = 768;
    for (const Case& c : cases) {
        record.backBufferWidth = c.bufferWidth;
        record.backBufferHeight = c.bufferHeight;
        int x = -1, y = -1;
        record.GetLetterboxOffset(&x, &y);
        EXPECT_EQ(x, c.x) << c.bufferWidth << "x" << c.bufferHeight;
        EXPECT_EQ(y, c.y) << c.bufferWidth << "x" << c.bufferHeight;
    }
}

}  // namespace

namespace {

TEST(DisplayModes, MultisamplingFallsBackTwoSamplesAtATime) {
    struct Case {
        int asked;
        int deviceMax;  // the most the device gives; -1: every request fails
        std::vector<int> tried;
    };
    const Case cases[] = {
        {6, 2, {6, 4, 2}}, {4, 4, {4}}, {6, 0, {6, 4, 2, 0}},
        {3, 8, {0}},       {8, 8, {0}}, {2, -1, {2, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> tried;
        const int settled = KS50::ChangeDeviceWithMultisample(c.asked, [&](int samples) {
            tried.push_back(samples);
            return c.deviceMax < 0 ? -1 : std::min(samples, c.deviceMax);
        });
        EXPECT_EQ(tried, c.tried) << c.asked;
        EXPECT_EQ(settled, c.tried.back()) << c.asked;
    }
}

}  // namespace
