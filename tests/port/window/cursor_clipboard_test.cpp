#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/window/clipboard.h"
#include "port/window/cursor.h"
#include "port/window/video.h"
#include "port/window/window.h"
#include "tests/port/window/headless.h"

namespace port {
namespace {

TEST(CursorPixels, AreReadInMemoryOrderBlueGreenRedAlpha) {
    port_test::UseHeadlessVideo();
    // Bytes in memory: B, G, R, A. As a little-endian word: 0xAARRGGBB.
    const std::uint8_t bytes[2][4] = {{0x10, 0x20, 0x30, 0x40}, {0xFF, 0x00, 0x00, 0x80}};
    std::uint32_t pixels[2];
    std::memcpy(pixels, bytes, sizeof(pixels));
    SDL_Surface* surface = WrapBgraPixels(pixels, 2, 1);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    Uint8 r, g, b, a;
    SDL_GetRGBA(pixels[0], surface->format, &r, &g, &b, &a);
    EXPECT_EQ((std::uint32_t{r} << 24) | (g << 16) | (b << 8) | a, 0x30201040u);
    SDL_GetRGBA(pixels[1], surface->format, &r, &g, &b, &a);
    EXPECT_EQ((std::uint32_t{r} << 24) | (g << 16) | (b << 8) | a, 0x0000FF80u);
    SDL_FreeSurface(surface);
}

TEST(ColorCursor, RefusesAnEmptyPicture) {
    port_test::UseHeadlessVideo();
    std::string error;
    const std::uint32_t pixel = 0;
    EXPECT_EQ(ColorCursor::Create(nullptr, 32, 32, 0, 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ColorCursor::Create(&pixel, 0, 1, 0, 0, &error), nullptr);
}

TEST(ColorCursor, BecomesTheWindowsPointerWhereTheDriverHasColourPointers) {
    port_test::UseHeadlessVideo();
    std::string error;
    std::unique_ptr<Window> window = Window::Create(WindowOptions(), &error);
    ASSERT_NE(window, nullptr) << error;
    std::vector<std::uint32_t> arrow(32 * 32, 0xFFFFFFFFu);
    std::unique_ptr<ColorCursor> probe = ColorCursor::Create(arrow.data(), 32, 32, 40, -3, &error);
    if (probe == nullptr) {
        EXPECT_FALSE(window->SetCursorImage(arrow.data(), 32, 32, 0, 0));
        GTEST_SKIP() << "the video driver has no colour pointers: " << error;
    }
    ASSERT_TRUE(window->SetCursorImage(arrow.data(), 32, 32, 5, 5));
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    // Replacing the picture frees the old one only after SDL has let go of it.
    ASSERT_TRUE(window->SetCursorImage(arrow.data(), 16, 16, 0, 0));
    window->SetDefaultCursor();
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

TEST(Clipboard, RoundTripsUtf8Text) {
    port_test::UseHeadlessVideo();
    VideoSystem video;
    ASSERT_TRUE(video.IsReady()) << video.Error();
    const std::string text = "Grüße, 世界 \xF0\x9F\x8E\xB2";
    if (!SetClipboardText(text)) {
        GTEST_SKIP() << "the video driver keeps no clipboard: " << SDL_GetError();
    }
    EXPECT_EQ(GetClipboardText(), text);
    ASSERT_TRUE(SetClipboardText(""));
    EXPECT_EQ(GetClipboardText(), "");
}

}  // namespace
}  // namespace port
