// The connections between the shell, the application object, the renderer, textures and text:
// each test fails when its connection is missing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/render/color.h"
#include "core/render/rect.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/text_graphic.h"
#include "core/text/vector_font.h"
#include "platform/device_host.h"
#include "platform/dx_texture_data.h"
#include "platform/framework_main.h"
#include "platform/platform.h"
#include "platform/platform_data.h"
#include "port/gfx/device.h"
#include "port/gfx/texture.h"
#include "port/window/cursor.h"
#include "port/window/window.h"
#include "tests/core/text/font_fixture.h"
#include "tests/platform/shell/shell_fixture.h"
#include "tests/platform/wiring/run_fixture.h"

namespace wiring_test {
namespace {

using namespace KS50;
namespace gfx = port::gfx;

// A record on its own, attached as the application object attaches it.
std::unique_ptr<TPlatformData> MakeRecord() {
    return std::make_unique<TPlatformData>(nullptr, nullptr, "", 1, true);
}

// The bounds of the spans a text graphic puts out, drawn without a device.
TRect DrawnBounds(TTextGraphic& graphic) {
    TRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    TLhMiniVecDraw::Instance()->SetSpanListener([&](int xs, int xe, int row, TColor32) {
        r.left = std::min(r.left, xs);
        r.right = std::max(r.right, xe);
        r.top = std::min(r.top, row);
        r.bottom = std::max(r.bottom, row + 1);
    });
    graphic.Draw(TVec2(100, 50), 1000, 1, 1, nullptr);
    TLhMiniVecDraw::Instance()->SetSpanListener(nullptr);
    return r;
}

TEST(TextWiring, TextFollowsTheAttachedRecordsLetterboxAndHostedScale) {
    // The graphic's fonts live as long as the record.
    std::unique_ptr<TPlatformData> record = MakeRecord();
    std::unique_ptr<TTextGraphic> graphic(
        TTextGraphic::Create("ab", 200, 100, 0, kBuiltInFontName, 10, TColor(1, 1, 1, 1)));
    const TRect plain = DrawnBounds(*graphic);
    ASSERT_LT(plain.left, plain.right);

    record->requestedWidth = 1024;
    record->requestedHeight = 768;
    record->backBufferWidth = 1034;
    record->backBufferHeight = 782;
    record->Attach();
    const TRect boxed = DrawnBounds(*graphic);
    EXPECT_EQ(boxed, TRect(plain.left + 5, plain.top + 7, plain.right + 5, plain.bottom + 7));

    record->backBufferWidth = 1024;
    record->backBufferHeight = 768;
    record->hosted = true;
    record->viewportScale = 2.0f;
    const TRect hosted = DrawnBounds(*graphic);
    EXPECT_NEAR(hosted.right - hosted.left, 2 * (plain.right - plain.left), 1);

    // A detached record no longer places text.
    record->Detach();
    EXPECT_EQ(DrawnBounds(*graphic), plain);
    graphic.reset();
    TLhMiniVecDraw::DestroyInstance();
}

TEST(TextWiring, FontsGoWithThePlatformRecord) {
    constexpr const char* kProbe = "fonts/wiringprobe.mvec";
    const std::vector<uint8_t> file = testing_text::BuildFontFile(
        {{'a', 0, -8, 5, 0, 5}, {'b', 0, -8, 5, 0, 5}, {'c', 0, -8, 5, 0, 5}});
    {
        std::unique_ptr<TPlatformData> record = MakeRecord();
        // Not there yet: the name is answered with a fallback font, and the table keeps it.
        ASSERT_NE(GetFont(kProbe), nullptr);
        EXPECT_NE(GetFont(kProbe)->GetGlyphCount(), 3);
        RegisterMemoryFile(kProbe, file.data(), file.size());
        EXPECT_NE(GetFont(kProbe)->GetGlyphCount(), 3);
    }
    // The record's teardown emptied the table: the name is read again.
    ASSERT_NE(GetFont(kProbe), nullptr);
    EXPECT_EQ(GetFont(kProbe)->GetGlyphCount(), 3);
    DestroyFontTable();
    ClearFileIndex();
}

// Logged when the window cannot make a picture its pointer (a driver without colour pointers,
// as the offscreen one may be).
constexpr const char* kCursorRefused = "The cursor picture could not be made the pointer.";

bool HasColourPointers() {
    const std::vector<uint32_t> pixels(16 * 16, 0xFFFFFFFFu);
    return port::ColorCursor::Create(pixels.data(), 16, 16, 0, 0, nullptr) != nullptr;
}

// A device made by the host, with no hooks.
class HostCursor : public ::testing::Test {
protected:
    void SetUp() override {
        port_test::UseHeadlessVideo();
        ASSERT_TRUE(host_.CreateGameWindow("cursor"));
        TDeviceSettings settings;
        settings.backBufferWidth = 64;
        settings.backBufferHeight = 48;
        ASSERT_EQ(host_.ChangeDevice(settings), gfx::Result::Ok);
        ASSERT_NE(host_.GetDevice(), nullptr);
    }
    shell_test::LogCapture log_;
    TDeviceHost host_;
};

TEST_F(HostCursor, TheDevicesCursorIsTheWindowsPointer) {
    gfx::Device& device = *host_.GetDevice();
    std::shared_ptr<gfx::Texture> image;
    ASSERT_EQ(
        device.CreateTexture(16, 16, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::SystemMem, image),
        gfx::Result::Ok);
    gfx::LockedRect locked;
    ASSERT_EQ(image->LockRect(0, locked, nullptr, 0), gfx::Result::Ok);
    for (int y = 0; y < 16; ++y)
        std::fill_n(locked.bits + y * locked.pitch, 16, 0xFFFF0000u);
    image->UnlockRect(0);

    host_.GetWindow()->SetDefaultCursor();
    ASSERT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    const size_t refusals = log_.Count(kCursorRefused);
    ASSERT_EQ(device.SetCursorProperties(3, 4, *image), gfx::Result::Ok);
    // The picture reached the window: it is the pointer, or the driver refused it.
    if (HasColourPointers())
        EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    else
        EXPECT_EQ(log_.Count(kCursorRefused), refusals + 1);

    device.ShowCursor(false);
    EXPECT_FALSE(host_.GetWindow()->IsCursorVisible());
    device.ShowCursor(true);
    EXPECT_TRUE(host_.GetWindow()->IsCursorVisible());
}

TEST_F(HostCursor, TheRecordShowsAndHidesTheDevicesCursor) {
    std::unique_ptr<TPlatformData> record = MakeRecord();
    // The record reaches the device through the host it holds; this one is the test's.
    record->deviceHost.reset(&host_);
    record->ShowCursor(false);
    EXPECT_FALSE(record->cursorVisible);
    EXPECT_FALSE(host_.GetWindow()->IsCursorVisible());
    // Without a picture: the system's arrow, shown as the flag says.
    record->SetCursor(nullptr, 0, 0);
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    EXPECT_FALSE(host_.GetWindow()->IsCursorVisible());
    record->ShowCursor(true);
    EXPECT_TRUE(host_.GetWindow()->IsCursorVisible());
    (void)record->deviceHost.release();
}

// --- A whole run: what a device reset and a display-mode change bring along ---

struct RunNotes {
    bool drawerAfterDisplayMode = false;
    // Text is drawn as rectangles at first: the new device's line rules are not measured
    // until lines are switched on.
    size_t measuredBeforeLines = 0;
    size_t measuredWithLines = 0;
    bool textureCursorShown = false;
    bool cursorBackAfterReset = false;
    unsigned outOfVideoMemoryReports = 0;
    bool statsQueryOpened = false;
    bool statsQueryClosed = false;
    int frames = 0;
};
RunNotes& Notes() {
    static RunNotes notes;
    return notes;
}

// Whether the record's cursor picture has reached the window `times` times: seen as the pointer
// where the driver has colour pointers, else counted by the window's refusals.
bool CursorPictureArrived(size_t times) {
    if (HasColourPointers())
        return SDL_GetCursor() != SDL_GetDefaultCursor();
    return FrameworkRun::LogCount(kCursorRefused) == times;
}

bool InitWithCursor(const char*) {
    TPlatform* platform = TPlatform::Get();
    platform->SetDisplayMode(320, 240, false, false, 0);
    TLhMiniVecDraw* drawer = TLhMiniVecDraw::Get();
    Notes().drawerAfterDisplayMode = drawer != nullptr;
    if (drawer) {
        Notes().measuredBeforeLines = FrameworkRun::LogCount("TEXT CALIBRATION pass 1");
        drawer->SetLineOutput(true);
        Notes().measuredWithLines = FrameworkRun::LogCount("TEXT CALIBRATION pass 1");
    }

    std::shared_ptr<TTexture> arrow = TTexture::CreateEmpty(16, 16, true, kEmptyManaged);
    if (!arrow)
        return false;
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (arrow->Lock(&bits, &pitch, kLockReadWrite)) {
        for (int y = 0; y < 16; ++y)
            std::fill_n(bits + y * pitch, 16, 0xFF00FF00u);
        arrow->Unlock();
    }
    platform->SetCursor(arrow, 1, 1);
    Notes().textureCursorShown = CursorPictureArrived(1);

    // A device out of video memory: texture creation reports it to the application object.
    gfx::Device* device = TDeviceHost::Get()->GetDevice();
    device->SetVideoMemoryBudget(0);
    const bool made = CreateDeviceTexture(32, 32, uint32_t(gfx::Format::A8R8G8B8), false, false,
                                          true, false) != nullptr;
    device->SetVideoMemoryBudget(uint64_t(256) << 20);
    Notes().outOfVideoMemoryReports = made ? 0 : platform->GetOutOfVideoMemoryReports();

    // The settings that command the renderer's resource statistics reach it.
    TRendererImpl* impl = TRenderer::Get()->GetImpl();
    TSettings::Set("collectdxspecs", "1");
    Notes().statsQueryOpened = impl->HasResourceQuery();
    TSettings::Set("stopdxspecs", "1");
    Notes().statsQueryClosed = !impl->HasResourceQuery();
    return true;
}

bool QuitOnClose(TEvent& event) {
    if (event.kind == kEventClose)
        TPlatform::Get()->PostQuit(0);
    return true;
}

void LoseTheDeviceOnce(float) {
    TDeviceHost* host = TDeviceHost::Get();
    switch (++Notes().frames) {
        case 2:
            host->GetWindow()->SetDefaultCursor();
            host->SimulateDeviceLoss();
            break;
        case 5:
            Notes().cursorBackAfterReset = CursorPictureArrived(2);
            TPlatform::Get()->PostQuit(0);
            break;
        default:
            break;
    }
}

using ResetRun = FrameworkRun;

TEST_F(ResetRun, DisplayModeAndResetBringTextCursorAndReportsAlong) {
    Notes() = RunNotes();
    const int code =
        FrameworkMain(nullptr, nullptr, "--multiple options=debugtextcalibration=1", 1,
                      &InitWithCursor, &QuitOnClose, nullptr, &LoseTheDeviceOnce, nullptr, false);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Notes().drawerAfterDisplayMode);
    EXPECT_TRUE(Notes().textureCursorShown);
    EXPECT_TRUE(Notes().cursorBackAfterReset);
    EXPECT_EQ(Notes().outOfVideoMemoryReports, 1u);
    EXPECT_TRUE(Notes().statsQueryOpened);
    EXPECT_TRUE(Notes().statsQueryClosed);
    EXPECT_EQ(Notes().frames, 5);
    // Measured once when lines were switched on, once more after the reset.
    EXPECT_EQ(Notes().measuredBeforeLines, 0u);
    EXPECT_EQ(Notes().measuredWithLines, 1u);
    EXPECT_EQ(LogCount("TEXT CALIBRATION pass 1"), 2u);
    EXPECT_EQ(TLhMiniVecDraw::Get(), nullptr);
}

}  // namespace
}  // namespace wiring_test
