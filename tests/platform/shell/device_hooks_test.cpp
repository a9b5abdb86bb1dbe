/*
 * Runs the main loop's device hooks against a recording device, so no real graphics device is
 * needed. The hooks reach the rest of the program through a table of services set with
 * SetDeviceServices; here each service appends its name to the list in Steps, and a test compares
 * that list with the expected order. Window state comes from an attached record, whose flags,
 * event queue and callbacks the hooks read and change. The services and settings are shared by the
 * whole process, so tests that set them put them back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "platform/main_loop.h"
#include "platform/platform_data.h"
#include "tests/platform/shell/shell_fixture.h"
#include "tests/port/gfx/recording_device.h"

namespace {

using port::gfx::Format;
using port::gfx::test::RecordingDevice;
namespace usage = port::gfx::usage;

struct AcceptCase {
    const char* name;
    void (*change)(RecordingDevice& device);
    // Used whole as the key, with "1" stored as its value; an empty text stores nothing.
    const char* settings;  // key=value, or empty
    Format backBuffer;
    bool accepted;
    const char* line;  // the log line, or empty for none
};

void NoChange(RecordingDevice&) {}
// Accepts every format for every usage except the one given.
template <uint32_t Refused>
void Refuse(RecordingDevice& device) {
    // Filling the set is what makes the device refuse: an untouched device passes the same three
    // checks, while here the one usage left out is turned down.
    for (uint32_t u :
         {usage::QueryPostPixelShaderBlending, usage::QueryWrapAndMip, usage::RenderTarget})
        if (u != Refused)
            device.supportedFormats.insert({u, Format::X8R8G8B8});
}

TEST(DeviceAcceptance, TestsRunInOrderWithTheirLogLines) {
    // A requirement that depends on a setting is tried both ways: pixel shader 1.3 is refused
    // under needshaders and accepted without it, and disablealphatest lets a device with no alpha
    // compare at all pass. The last case is refused for its back buffer format without a log line.
    const AcceptCase cases[] = {
        {"good", NoChange, "", Format::X8R8G8B8, true, ""},
        {"no alpha test",
         [](RecordingDevice& d) { d.caps.alphaCmpCaps = port::gfx::cmpcaps::Greater; }, "",
         Format::X8R8G8B8, false, "Device failed: No support for alpha test D3DCMP_GREATEREQUAL"},
        {"alpha test not needed", [](RecordingDevice& d) { d.caps.alphaCmpCaps = 0; },
         "disablealphatest", Format::X8R8G8B8, true, ""},
        {"no blending", Refuse<usage::QueryPostPixelShaderBlending>, "", Format::X8R8G8B8, false,
         "Device failed: No support for alpha blending."},
        {"no wrapping", Refuse<usage::QueryWrapAndMip>, "", Format::X8R8G8B8, false,
         "Device failed: No support for texture wrapping and mipmapping."},
        {"no targets", Refuse<usage::RenderTarget>, "", Format::X8R8G8B8, false,
         "Device failed: No support for render target textures."},
        {"no dynamic textures", [](RecordingDevice& d) { d.caps.caps2 = 0; }, "", Format::X8R8G8B8,
         false, "Device failed: No support for dynamic textures."},
        {"shaders present", NoChange, "needshaders", Format::X8R8G8B8, true, ""},
        {"pixel shader 1.3",
         [](RecordingDevice& d) {
             // 1.3 is just below the required 1.4, so this case tests the boundary.
             d.caps.pixelShaderVersion = port::gfx::PixelShaderVersion(1, 3);
         },
         "needshaders", Format::X8R8G8B8, false, "Device failed: No support for pixel shader 1.4."},
        {"vertex shader 1.0",
         [](RecordingDevice& d) {
             d.caps.vertexShaderVersion = port::gfx::VertexShaderVersion(1, 0);
         },
         "needshaders", Format::X8R8G8B8, false,
         "Device failed: No support for vertex shader 1.1."},
        {"shaders not needed",
         [](RecordingDevice& d) {
             d.caps.pixelShaderVersion = port::gfx::PixelShaderVersion(1, 3);
         },
         "", Format::X8R8G8B8, true, ""},
        {"alpha back buffer", NoChange, "", Format::A8R8G8B8, false, ""},
    };
    for (const AcceptCase& c : cases) {
        shell_test::LogCapture log;
        KS50::TSettings::Clear();
        if (*c.settings)
            KS50::TSettings::Set(c.settings, "1");
        // A new device for each case keeps one case's missing capability out of the next.
        RecordingDevice device;
        c.change(device);
        EXPECT_EQ(KS50::IsDeviceAcceptable(device, c.backBuffer, true), c.accepted) << c.name;
        const std::string text = log.Text();
        // A refusal must be logged exactly once. An accepted device may still log its pixel shader
        // version, so the other branch looks for the failure text instead of an empty log.
        if (*c.line)
            EXPECT_EQ(log.Count(c.line), 1u) << c.name;
        else
            EXPECT_EQ(text.find("Device failed"), std::string::npos) << c.name << text;
    }
    KS50::TSettings::Clear();
}

TEST(DeviceAcceptance, PixelShaderVersionIsLoggedOncePerDistinctVersion) {
    shell_test::LogCapture log;
    // The last logged version is remembered between calls, also across tests. Without this, an
    // earlier test that logged 1.4 would leave the first count below at 0.
    KS50::ForgetLoggedPixelShaderVersion();
    RecordingDevice device;
    KS50::IsDeviceAcceptable(device, Format::X8R8G8B8, true);
    // The other value of the last argument must not bring a second line for the same version.
    KS50::IsDeviceAcceptable(device, Format::X8R8G8B8, false);
    device.caps.pixelShaderVersion = port::gfx::PixelShaderVersion(2, 0);
    KS50::IsDeviceAcceptable(device, Format::X8R8G8B8, true);
    // The hexadecimal text holds the major version in its second lowest byte and the minor in the
    // lowest: 1.4 ends in 0104 and 2.0 in 0200.
    EXPECT_EQ(log.Count("Pixel Shader Version: ffff0104"), 1u);
    EXPECT_EQ(log.Count("Pixel Shader Version: ffff0200"), 1u);
}

TEST(DeviceAcceptance, TextureFormatsRefuseSilently) {
    shell_test::LogCapture log;
    KS50::TDeviceServices services;
    // Answering false turns down a device that would otherwise be accepted, and unlike the
    // capability checks it leaves no "Device failed" line.
    services.chooseTextureFormats = [](const port::gfx::Device&) { return false; };
    KS50::SetDeviceServices(services);
    RecordingDevice device;
    EXPECT_FALSE(KS50::IsDeviceAcceptable(device, Format::X8R8G8B8, true));
    EXPECT_EQ(log.Text().find("Device failed"), std::string::npos);
    KS50::SetDeviceServices({});
}

// Every service writes its name, so a test reads the order in which the hooks used them.
std::vector<std::string>& Steps() {
    // One list for the whole process, so a test clears it right before the call whose steps it
    // wants to read.
    static std::vector<std::string> steps;
    return steps;
}

KS50::TDeviceServices RecordingServices() {
    KS50::TDeviceServices s;
    // Has to answer true, since a false answer means the device has no usable formats.
    s.chooseTextureFormats = [](const port::gfx::Device&) {
        Steps().push_back("formats");
        return true;
    };
    s.deviceEvent = [](int event) { Steps().push_back("event " + std::to_string(event)); };
    s.setLoaderDeviceReset = [] { Steps().push_back("loader reset flag"); };
    s.lockRenderer = [] { Steps().push_back("lock renderer"); };
    s.unlockRenderer = [] { Steps().push_back("unlock renderer"); };
    s.restoreAssets = [] { Steps().push_back("restore assets"); };
    s.releaseAssets = [] { Steps().push_back("release assets"); };
    s.stepAppTasks = [] { Steps().push_back("app tasks"); };
    s.setRendererOption = [](const char* key, const char* value) {
        Steps().push_back(std::string("option ") + key + "=" + value);
    };
    s.calibrateText = [] { Steps().push_back("calibrate text"); };
    s.applyCursor = [] { Steps().push_back("cursor"); };
    return s;
}

TEST(DeviceHooks, ResetRunsItsStepsInOrderInsideTheRendererLock) {
    KS50::SetDeviceServices(RecordingServices());
    shell_test::AttachedRecord record;
    // Starts inactive so that the activation done by the reset shows both in the flag and as an
    // event.
    record->active = false;
    Steps().clear();
    RecordingDevice device;
    EXPECT_EQ(KS50::OnDeviceReset(device, &*record), port::gfx::Result::Ok);
    // The loader flag and event 1 come before the lock. Everything from the format choice to the
    // cursor happens while the renderer is held, with the assets restored before the app tasks run
    // and event 0 sent after both.
    const std::vector<std::string> expected = {
        "loader reset flag", "event 1",   "lock renderer",  "formats",
        "restore assets",    "app tasks", "event 0",        "option initcache=1",
        "calibrate text",    "cursor",    "unlock renderer"};
    EXPECT_EQ(Steps(), expected);
    // The reset makes the window active again, which the game hears of.
    EXPECT_TRUE(record->active);
    ASSERT_EQ(record->eventQueue.size(), 1u);
    EXPECT_EQ(record->eventQueue.front().kind, KS50::kEventActivate);
    KS50::SetDeviceServices({});
}

TEST(DeviceHooks, CreatedLostAndDestroyedSendTheirEvents) {
    KS50::SetDeviceServices(RecordingServices());
    shell_test::AttachedRecord record;
    RecordingDevice device;
    Steps().clear();
    KS50::OnDeviceCreated(device, &*record);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"formats", "event 2"}));

    Steps().clear();
    // Set by hand to stand for a device change in progress; losing the device has to end that
    // pause.
    record->deviceChangePause = true;
    KS50::OnDeviceLost(&*record);
    // The event goes out before the assets are released, here and on destruction, so whoever
    // receives it is told while they still exist.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"event 4", "release assets"}));
    EXPECT_FALSE(record->deviceChangePause);

    Steps().clear();
    KS50::OnDeviceDestroyed(&*record);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"event 3", "release assets"}));
    KS50::SetDeviceServices({});
}

TEST(DeviceHooks, DeviceChangePausesTheSoundOnlyWhileActive) {
    shell_test::AttachedRecord record;
    record->active = false;
    KS50::OnDeviceChanging();
    EXPECT_FALSE(record->deviceChangePause);
    record->active = true;
    KS50::OnDeviceChanging();
    EXPECT_TRUE(record->deviceChangePause);
}

TEST(DeviceHooks, FrameMoveDeliversQueuedEventsThenUpdatesThenServicesSound) {
    KS50::SetDeviceServices(RecordingServices());
    // Not passed to the hook, which finds the sound manager by itself; it must therefore exist
    // before the first frame.
    KS50::TSoundManager sound;
    shell_test::AttachedRecord record;
    record->eventCallback = [](KS50::TEvent& e) {
        Steps().push_back("event kind " + std::to_string(e.kind));
        return true;
    };
    record->updateCallback = [](float elapsed) {
        // Seconds become whole milliseconds: 0.25 gives 250 with no rounding, because 0.25 is
        // exact in binary.
        Steps().push_back("update " + std::to_string(int(elapsed * 1000)));
    };
    record->PostEvent(KS50::kEventClose, 0, 0, true);
    Steps().clear();
    KS50::OnFrameMove(1.0, 0.25f, &*record);
    // Kind 0 is the close event posted above. It reaches the callback before the update, so the
    // game handles its input first within a frame.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"event kind 0", "update 250"}));
    // The sound's notifications run on every second frame.
    EXPECT_EQ(sound.GetCallbackRuns(), 0u);
    KS50::OnFrameMove(1.0, 0.25f, &*record);
    EXPECT_EQ(sound.GetCallbackRuns(), 1u);
    KS50::SetDeviceServices({});
}

TEST(DeviceHooks, WindowedFrameRenderDrawsWithoutClearingAndKeepsTheViewport) {
    static int draws = 0;
    shell_test::AttachedRecord record;
    record->drawCallback = [] { ++draws; };
    RecordingDevice device;
    device.params.backBufferWidth = 1365;
    device.params.backBufferHeight = 768;
    // A 1024 wide picture centred in 1365 pixels: (1365 - 1024) / 2 = 170.5, cut to 170.
    const port::gfx::Viewport game{170, 0, 1024, 768, 0, 1};
    device.SetViewport(game);
    // Drops the setup calls from the record, so the count of clears covers the render hook alone.
    device.ClearRecord();
    // The counter is static so the callback can reach it without a capture, and it keeps its value
    // if the test is repeated in one process.
    draws = 0;
    // Windowed (no device in the host): no clear.
    record->letterbox = true;
    KS50::OnFrameRender(device, 0, 0, &*record);
    EXPECT_EQ(device.Count("Clear"), 0u);
    EXPECT_EQ(draws, 1);
    port::gfx::Viewport now;
    device.GetViewport(now);
    // The letterbox flag is set, yet the viewport chosen before the call has to survive the frame.
    EXPECT_EQ(now.x, 170u);
    EXPECT_EQ(now.width, 1024u);
}

TEST(DeviceHooks, ShutdownIsMarkedInTheSettings) {
    KS50::TSettings::Clear();
    KS50::MarkShutdown();
    EXPECT_EQ(KS50::TSettings::Get("shutdown", ""), "1");
    KS50::TSettings::Clear();
}

}  // namespace
