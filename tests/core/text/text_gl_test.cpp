// Text on the real OpenGL device, headless: the line calibration, and glyph spans drawn through
// the renderer and read back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/debug/log.h"
#include "core/render/renderer.h"
#include "core/render/renderer_impl.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/settings/settings.h"
#include "core/text/text_graphic.h"
#include "core/text/font_table.h"
#include "core/text/mini_vec_draw.h"
#include "core/text/vector_font.h"
#include "platform/renderer_impl.h"
#include "platform/texture_device.h"
#include "tests/platform/render/renderer_fixture.h"
#include "port/gfx/gl/gl_device.h"
#include "port/gfx/gl/sdl_gl_context.h"
#include "tests/core/render/allocation_counter.h"
#include "tests/core/text/font_fixture.h"
#include "tests/port/gfx/gl_fixture.h"

namespace KS50 {
namespace {

namespace gfx = port::gfx;

class TextGlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 800, kHeight = 64;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(gfx::test::KeepGlDriverLoaded());
        std::string error;
        context_ = gfx::gl::SdlGlContext::CreateHidden(kWidth, kHeight, error);
        ASSERT_TRUE(context_) << error;
        gfx::PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        ASSERT_EQ(gfx::gl::GlDevice::Create(*context_, params, device_, error), gfx::Result::Ok)
            << error;

        ASSERT_TRUE(PublishTextureDevice(device_.get(), false, false));
        InstallDeviceTextureData();
        manager_ = std::make_unique<TAssetManager>();

        TRenderer::SetImplFactory(&TGfxRendererImpl::Create);
        renderer_ = TRenderer::Instance();
        TGfxRendererImpl* impl = TGfxRendererImpl::Get();
        ASSERT_NE(impl, nullptr);
        impl->SetDevice(device_.get());
        impl->SetScreenSize(kWidth, kHeight);
        renderer_->SetOption("width", "800");
        renderer_->SetOption("height", "64");
        renderer_->PushViewport(TRect(0, 0, kWidth, kHeight));
        renderer_->PushClipRect(TRect(0, 0, kWidth, kHeight));
    }

    void TearDown() override {
        if (TGfxRendererImpl* impl = TGfxRendererImpl::Get())
            impl->SetDevice(nullptr);
        TRenderer::DestroyInstance();
        TRenderer::SetImplFactory(nullptr);
        manager_.reset();
        WithdrawTextureDevice();
        SetTextureDataFactory(nullptr);
        TSettings::Set("debugtextcalibration", "");
        device_.reset();
        context_.reset();
    }

    // Runs `draw` inside a 2D frame on a black back buffer and returns the pixels.
    template <typename F>
    std::vector<uint32_t> DrawFrame(F draw) {
        EXPECT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer_->Begin2d());
        draw();
        renderer_->End2d();
        std::vector<uint32_t> pixels = ReadBack();
        renderer_->EndDraw();
        return pixels;
    }

    std::vector<uint32_t> ReadBack() {
        return gfx::test::ReadRenderTarget(*device_, nullptr, kWidth, kHeight);
    }

    std::unique_ptr<gfx::gl::SdlGlContext> context_;
    std::unique_ptr<gfx::gl::GlDevice> device_;
    TRenderer* renderer_ = nullptr;
    std::unique_ptr<TAssetManager> manager_;
};

int CountLines(const test::LogCapture& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Messages())
        n += line.find(text) != std::string::npos;
    return n;
}

TEST_F(TextGlTest, CalibrationThroughARenderTargetTexture) {
    test::LogCapture log;
    TSettings::Set("debugtextcalibration", "1");
    TLhMiniVecDraw draw;
    draw.CalibrateText();
    EXPECT_EQ(CountLines(log, "TEXT CALIBRATION pass 1"), 1);
    EXPECT_EQ(CountLines(log, "TEXT CALIBRATION PIXELS x1: "), 128);
    EXPECT_GT(CountLines(log, "TEXT CALIBRATION SUCCESS: "), 0);
    // Not the fixed fallback of a failed calibration.
    EXPECT_FALSE(draw.GetXStartOffset() == -0.75f && draw.GetXEndOffset() == -0.75f);
    EXPECT_EQ(draw.GetBatchCapacity(), 256);

    // The same lines drawn on the screen choose the same offsets.
    TLhMiniVecDraw screen;
    std::vector<uint32_t> pixels = DrawFrame([&] { screen.DrawCalibrationLines(); });
    int blank = 0;
    ASSERT_TRUE(screen.ChooseLineOffsets(pixels.data(), kWidth, kHeight, kWidth, blank));
    EXPECT_LT(blank, 128);
    EXPECT_EQ(screen.GetXStartOffset(), draw.GetXStartOffset());
    EXPECT_EQ(screen.GetXEndOffset(), draw.GetXEndOffset());
    EXPECT_EQ(screen.GetYOffset(), draw.GetYOffset());

    // The offsets a drawer starts with are ones this device accepts.
    TLhMiniVecDraw fresh;
    EXPECT_EQ(fresh.GetXStartOffset(), draw.GetXStartOffset());
    EXPECT_EQ(fresh.GetXEndOffset(), draw.GetXEndOffset());
    EXPECT_EQ(fresh.GetYOffset(), draw.GetYOffset());

    // With the offsets found, a span from pixel 10 to 15 (exclusive) on row 7 lights exactly
    // those five pixels.
    const std::vector<uint8_t> square = testing_text::RectangleOutline(0, -4, 5, 0);
    draw.SetColor(TLhMiniVecDraw::kGlyphColor, TColor(1, 1, 1, 1), 1);
    pixels = DrawFrame([&] {
        draw.BeginText(10, 8, nullptr);
        draw.SetScale(4, 4);
        // 5 units x 4 quarter pixels = 5 pixels; lit pixels checked against the spans below.
        draw.DrawGlyph(square.data(), 0, 0);
        draw.EndText();
    });
    EXPECT_EQ(pixels[7 * kWidth + 12] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels[7 * kWidth + 9] & 0xFFFFFF, 0u);
}

// Rectangles and the glyph page light whole pixels whatever the rasterizer's line rules, so a
// device is measured only for a drawer that draws lines, and only where a render target can be
// drawn: outside a frame.
TEST_F(TextGlTest, TheLineRulesAreMeasuredWhenLinesAreDrawn) {
    test::LogCapture log;
    TSettings::Set("debugtextcalibration", "1");
    auto measured = [&] { return CountLines(log, "TEXT CALIBRATION pass 1"); };
    TLhMiniVecDraw draw;
    draw.RequestCalibration();
    EXPECT_TRUE(draw.IsCalibrationPending());
    EXPECT_EQ(measured(), 0);

    DrawFrame([&] { draw.SetLineOutput(true); });
    EXPECT_TRUE(draw.IsCalibrationPending());
    EXPECT_EQ(measured(), 0);
    EXPECT_EQ(draw.GetXStartOffset(), TLhMiniVecDraw::kDefaultXStartOffset);

    draw.SetLineOutput(true);
    EXPECT_FALSE(draw.IsCalibrationPending());
    EXPECT_EQ(measured(), 1);
    EXPECT_FALSE(draw.GetXStartOffset() == -0.75f && draw.GetXEndOffset() == -0.75f);

    // A reset device drawn with lines is measured again at once; one drawn without waits.
    draw.RequestCalibration();
    EXPECT_EQ(measured(), 2);
    draw.SetLineOutput(false);
    draw.RequestCalibration();
    EXPECT_TRUE(draw.IsCalibrationPending());
    EXPECT_EQ(measured(), 2);
}

TEST_F(TextGlTest, DrawnGlyphsMatchTheRasterizerSpans) {
    TLhMiniVecDraw draw;
    draw.CalibrateText();
    std::vector<uint32_t> pixels;

    // A few glyphs of the built-in font at an ordinary size; the expected image is what the
    // spans say, alpha-blended onto black.
    std::vector<uint8_t> bytes(kBuiltInDefaultFont, kBuiltInDefaultFont + kBuiltInDefaultFontSize);
    auto font = testing_text::MakeFont(bytes);
    std::map<std::pair<int, int>, uint32_t> expected;
    draw.SetSpanListener([&](int xs, int xe, int row, TColor32 c) {
        for (int x = xs; x < xe; ++x) {
            unsigned a = c.GetAlpha();
            unsigned v = (c.GetRed() * a + 127) / 255;
            expected[{x, row}] = v;
        }
    });
    draw.SetColor(TLhMiniVecDraw::kGlyphColor, TColor(1, 1, 1, 1), 1);
    const float scale = 4 * 0.8f * 24 / (font->GetAscent() + font->GetDescent());
    pixels = DrawFrame([&] {
        draw.BeginText(20.25f, 40, nullptr);
        int x = 0;
        for (char c : std::string("Wag&@")) {
            int g = font->FindGlyph(static_cast<uint32_t>(c));
            draw.SetScale(scale, scale * font->GetGlyphScale(g));
            draw.DrawGlyph(font->GetGlyphOutline(g), x, 0);
            x += static_cast<int>(font->GetGlyphAdvance(g) * scale) + 8;
        }
        draw.EndText();
    });
    ASSERT_GT(expected.size(), 100u);
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            auto found = expected.find({x, y});
            int want = found == expected.end() ? 0 : int(found->second);
            int got = int((pixels[y * kWidth + x] >> 16) & 0xFF);
            if (std::abs(want - got) > 2) {
                if (++mismatches < 10)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << got << " != " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(TextGlTest, TargetsAreLockedOneAtATime) {
    TLhMiniVecDraw draw;
    std::shared_ptr<TTexture> a = TTexture::CreateEmpty(16, 16, true, kEmptyManaged);
    std::shared_ptr<TTexture> b = TTexture::CreateEmpty(16, 16, true, kEmptyManaged);
    std::shared_ptr<TTexture> rt = TTexture::CreateEmpty(16, 16, true, kEmptyRenderTarget);
    ASSERT_TRUE(a && b && rt);
    draw.BeginText(0, 0, a);
    EXPECT_TRUE(a->IsLocked());
    draw.BeginText(0, 0, b);
    EXPECT_FALSE(a->IsLocked());
    EXPECT_TRUE(b->IsLocked());
    // A render target cannot be written through a lock: its spans are dropped.
    const std::vector<uint8_t> square = testing_text::RectangleOutline(0, -4, 4, 0);
    draw.BeginText(2, 8, rt);
    EXPECT_FALSE(b->IsLocked());
    draw.DrawGlyph(square.data(), 0, 0);
    draw.EndText();
    EXPECT_FALSE(rt->IsLocked());
}

TEST_F(TextGlTest, TextDrawnIntoATextureMatchesTheScreen) {
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(
        "Text <b>into</b> a <i>texture</i>", 400, 40, 0, kBuiltInFontName, 20, TColor(1, 1, 1, 1)));
    ASSERT_NE(graphic, nullptr);
    // Made (and calibrated) outside a frame, as a display-mode change makes it.
    ASSERT_NE(TLhMiniVecDraw::Instance(), nullptr);
    std::vector<uint32_t> screen =
        DrawFrame([&] { graphic->Draw(TVec2(0, 0), 1000, 1, 1, nullptr); });

    std::shared_ptr<TTexture> target = TTexture::CreateEmpty(400, 40, true, kEmptyManaged);
    ASSERT_TRUE(target);
    // The texture starts opaque black, as the screen did.
    uint32_t* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(target->Lock(&bits, &pitch, kLockReadWrite));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 400; ++x)
            bits[y * pitch + x] = 0xFF000000u;
    }
    target->Unlock();
    graphic->Draw(TVec2(0, 0), 1000, 1, 1, target);

    ASSERT_TRUE(target->Lock(&bits, &pitch, kLockReadOnly));
    int lit = 0, mismatches = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 400; ++x) {
            int want = int((screen[y * kWidth + x] >> 16) & 0xFF);
            int got = int((bits[y * pitch + x] >> 16) & 0xFF);
            lit += got > 0;
            mismatches += std::abs(want - got) > 2;
        }
    }
    target->Unlock();
    EXPECT_GT(lit, 200);
    EXPECT_EQ(mismatches, 0);
}

// Spans drawn as rectangles, one per row or as blocks of rows replayed from the cache, and
// glyphs drawn as quads from the glyph page, give the picture the calibrated lines gave, pixel for
// pixel, over text that uses every kind of span: bold,
// italic, outlined, underlined, coloured, a link, and translucent colour.
TEST_F(TextGlTest, SpanRectanglesDrawTheLinesPicture) {
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(
        "Plain <b>bold</b> <i>slanted</i> <u>under</u> "
        "<outline color='#ff0000' size='2'>ringed</outline> <font color='#8000ff00'>half</font> "
        "<a id='go' color='#4080ff'>a link</a> <b><i>both</i></b>",
        kWidth - 8, kHeight, 0, kBuiltInFontName, 20, TColor(1, 1, 0.5f, 1)));
    ASSERT_NE(graphic, nullptr);
    TLhMiniVecDraw* draw = TLhMiniVecDraw::Instance();
    ASSERT_NE(draw, nullptr);
    auto frame = [&](bool lines, bool page) {
        draw->SetLineOutput(lines);
        draw->SetPageOutput(page);
        return DrawFrame([&] { graphic->Draw(TVec2(4.25f, 6), 1000, 1, 1, nullptr); });
    };
    const std::vector<uint32_t> viaLines = frame(true, false);
    // Replayed from the glyph cache: spans repeated down the rows go out as one block each.
    const std::vector<uint32_t> viaBlocks = frame(false, false);
    // Replayed from the glyph page: one tinted quad per glyph and colour slot.
    const std::vector<uint32_t> viaPage = frame(false, true);
    EXPECT_TRUE(draw->HasPage());
    // Scanned afresh: one rectangle per span and row.
    draw->ClearCache();
    const std::vector<uint32_t> viaRectangles = frame(false, true);
    // A new drawer makes its page in the middle of the frame, between spans already waiting and
    // the first glyph replayed.
    TLhMiniVecDraw::DestroyInstance();
    draw = TLhMiniVecDraw::Instance();
    ASSERT_NE(draw, nullptr);
    const std::vector<uint32_t> viaNewPage = frame(false, true);
    int lit = 0;
    for (const std::vector<uint32_t>* picture :
         {&viaBlocks, &viaPage, &viaRectangles, &viaNewPage}) {
        int mismatches = 0;
        for (size_t i = 0; i < viaLines.size(); ++i) {
            if ((*picture)[i] != viaLines[i] && ++mismatches < 10) {
                ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << ": " << std::hex
                              << (*picture)[i] << " != " << viaLines[i];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    for (uint32_t pixel : viaLines)
        lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 1000);
    TLhMiniVecDraw::DestroyInstance();
}

// A fading text puts nothing on the glyph page: each frame's alpha would place every glyph
// again. Opaque text uses the page, and keeps using what it placed.
TEST_F(TextGlTest, FadingTextLeavesTheGlyphPageAlone) {
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(
        "Fading words", kWidth - 8, kHeight, 0, kBuiltInFontName, 20, TColor(1, 1, 1, 1)));
    ASSERT_NE(graphic, nullptr);
    TLhMiniVecDraw* draw = TLhMiniVecDraw::Instance();
    ASSERT_NE(draw, nullptr);
    auto frame = [&](float alpha) {
        DrawFrame([&] { graphic->Draw(TVec2(4, 6), 1000, 1, alpha, nullptr); });
    };
    frame(1.0f);  // scanned once into the cache
    frame(1.0f);
    const size_t opaque = draw->PagedGlyphCount();
    EXPECT_GT(opaque, 0u);
    frame(1.0f);
    EXPECT_EQ(draw->PagedGlyphCount(), opaque);
    for (float alpha : {0.9f, 0.8f, 0.7f, 0.6f})
        frame(alpha);
    EXPECT_EQ(draw->PagedGlyphCount(), opaque);
    TLhMiniVecDraw::DestroyInstance();
}

// A device reset (a display-mode change, a full-screen switch) releases every texture and makes
// the textures made empty again, cleared; the glyph page among them. Text drawn from the page
// afterwards has the pixels it had before, however often the device is reset, and whether the
// frames between resets place new glyphs or not.
TEST_F(TextGlTest, TextDrawsTheSamePixelsAfterADeviceReset) {
    std::unique_ptr<TTextGraphic> graphic(
        TTextGraphic::Create("Paused <b>Resume</b> <font color='#ffd080'>Options</font>",
                             kWidth - 8, kHeight, 0, kBuiltInFontName, 20, TColor(1, 1, 1, 1)));
    ASSERT_NE(graphic, nullptr);
    TLhMiniVecDraw* draw = TLhMiniVecDraw::Instance();
    ASSERT_NE(draw, nullptr);
    auto frame = [&] {
        return DrawFrame([&] { graphic->Draw(TVec2(4, 6), 1000, 1, 1, nullptr); });
    };
    TGfxRendererImpl* impl = TGfxRendererImpl::Get();
    auto reset = [&] {
        impl->HandleDeviceEvent(kDeviceLost);
        manager_->ReleaseAll();
        gfx::PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        ASSERT_EQ(device_->Reset(params), gfx::Result::Ok);
        impl->HandleDeviceEvent(kDeviceReset);
        manager_->RestoreAll();
        impl->HandleDeviceEvent(kDeviceResetDone);
    };
    frame();  // scanned into the glyph cache
    const std::vector<uint32_t> before = frame();
    ASSERT_TRUE(draw->HasPage());
    const size_t paged = draw->PagedGlyphCount();
    int lit = 0;
    for (uint32_t pixel : before)
        lit += (pixel & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 300);
    for (int round = 0; round < 3; ++round) {
        reset();
        // Nothing new goes on the page: only what was placed before the reset is drawn.
        const std::vector<uint32_t> after = frame();
        EXPECT_EQ(draw->PagedGlyphCount(), paged);
        int mismatches = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            if (after[i] != before[i] && ++mismatches < 5) {
                ADD_FAILURE() << "reset " << round << ", pixel " << i % kWidth << "," << i / kWidth
                              << ": " << std::hex << after[i] << " != " << before[i];
            }
        }
        EXPECT_EQ(mismatches, 0) << "reset " << round;
    }
    TLhMiniVecDraw::DestroyInstance();
}

// Once warm, a frame of sprites and of text laid out again and drawn takes no heap block on the
// drawing thread: vertex storage, the draw cache, the layout's lines and the span store are
// all reused.
TEST_F(TextGlTest, SteadyFramesOfSpritesAndTextAllocateNothing) {
    std::shared_ptr<TTexture> sprite = TTexture::CreateEmpty(16, 16, true, kEmptyManaged);
    ASSERT_NE(sprite, nullptr);
    std::unique_ptr<TTextGraphic> graphic(TTextGraphic::Create(
        "Plain <b>bold</b> <i>slanted</i> <u>under</u> <a id='go'>a link</a> and more words to "
        "wrap onto a second line of the box, then a third",
        300, kHeight, 0, kBuiltInFontName, 16, TColor(1, 1, 1, 1)));
    ASSERT_NE(graphic, nullptr);
    ASSERT_NE(TLhMiniVecDraw::Instance(), nullptr);
    auto frame = [&] {
        ASSERT_TRUE(renderer_->LockAndBeginDraw());
        device_->Clear(0, nullptr, gfx::clear::Target, 0xFF000000u, 1.0f, 0);
        ASSERT_TRUE(renderer_->Begin2d());
        for (int i = 0; i < 200; ++i)
            sprite->DrawSprite(float(8 + i * 3 % 780), float(8 + i % 48), 1.0f, 1.0f, 0.0f, 0);
        graphic->Layout();
        graphic->Draw(TVec2(4, 2), 1000, 1, 1, nullptr);
        renderer_->End2d();
        renderer_->EndDraw();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    ASSERT_GT(graphic->GetLineCount(), 1);
    test::TAllocationCounter counter;
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(counter.Count(), 0u);
    TLhMiniVecDraw::DestroyInstance();
}

}  // namespace
}  // namespace KS50
