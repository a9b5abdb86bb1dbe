// The nine-slice frame on the real OpenGL device, headless: window scripts describe a
// "win_resizable" with its nine pieces as pictures of flat colours, the screen is drawn and
// read back, and each piece's colour is looked for where the frame should put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/window/image_control.h"
#include "game/model/frame_time.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_effect.h"
#include "game/windows/win_resizable.h"
#include "tests/game/windows/screen_gl.h"
#include "tests/platform/textures/texture_fixture.h"

namespace {

using KS50::testing_images::Bgra;

struct Rgb {
    int r, g, b;
};

// The pieces' colours, in piece order; the centre's depends on the test.
constexpr Rgb kPieceColours[resizable::piece_count] = {
    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},     {255, 255, 0}, {0, 0, 0},
    {0, 255, 255}, {255, 0, 255}, {128, 128, 128}, {255, 128, 0}};
constexpr Rgb kBackground = {0, 0, 0};
constexpr Rgb kTeal = {0, 128, 128};
constexpr Rgb kWhite = {255, 255, 255};

// The frame's window stands here on the screen.
constexpr int kLeft = 10;
constexpr int kTop = 10;

class NineSliceGl : public screen_gl::ScreenGl<128, 96> {
protected:
    void SetUp() override {
        ScreenGl::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        win_fx_dispenser_set(std::make_unique<somnar_win_effects>());
        for (int p = 0; p < resizable::piece_count; ++p) {
            if (p != resizable::centre) {
                Picture(std::string("piece") + resizable::kSuffixes[p], 8, 8,
                        [p](int, int) { return kPieceColours[p]; });
            }
        }
        OpenScreen();
    }
    void TearDown() override {
        CloseScreen();
        win_fx_dispenser_set(nullptr);
        game_frame_time_set(0);
        game_raw_frame_time_set(0);
        ScreenGl::TearDown();
    }

    // Writes "user:<name>.png", each pixel's colour from `colour` (x, y), opaque.
    template <class Colour>
    void Picture(const std::string& name, int width, int height, Colour colour) {
        KS50::testing_images::TImage image = KS50::testing_images::Plain(width, height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = colour(x, y);
                image.At(x, y) = Bgra(c.b, c.g, c.r, 255);
            }
        }
        ASSERT_TRUE(KS50::SavePngImage(("user:" + name + ".png").c_str(), width, height, width * 4,
                                       image.Bytes()));
    }

    // A piece window of the frame "piece": its own picture at (x, y) in the window.
    static std::string Piece(int which, int x, int y) {
        const std::string name = std::string("piece") + resizable::kSuffixes[which];
        return "  Bitmap{ name = '" + name + "', x = " + std::to_string(x) +
               ", y = " + std::to_string(y) + ", image = 'user:" + name + ".png' },\n";
    }
    // The nine pieces, laid out by the description as a compact 24 x 24 block.
    static std::string AllPieces() {
        std::string pieces;
        for (int p = 0; p < resizable::piece_count; ++p) {
            pieces += Piece(p, 8 * (p % 3), 8 * (p / 3));
        }
        return pieces;
    }
    // Runs the description (a "win_resizable" named "frame" somewhere in it) and finds the
    // frame.
    win_resizable* Open(const std::string& script) {
        scripted_->script->DoLuaString(script.c_str());
        return static_cast<win_resizable*>(scripted_->screen->FindChild("frame", -1));
    }
    // A frame at (kLeft, kTop) with the given attributes and children.
    win_resizable* OpenFrame(const std::string& attributes, const std::string& children) {
        return Open("win_resizable{ name = 'frame', x = " + std::to_string(kLeft) +
                    ", y = " + std::to_string(kTop) + ", prefix = 'piece', " + attributes + ",\n" +
                    children + "}()\n");
    }

    // One frame `ms` after the previous one: the screen drawn on black and read back.
    void Frame(int ms = 16) {
        screen_gl::gNow += ms;
        pixels_ = DrawFrame();
    }
    // The colour read back at (x, y) of the frame's window.
    Rgb At(int x, int y) const {
        const std::uint32_t p = pixels_[std::size_t(kTop + y) * kWidth + std::size_t(kLeft + x)];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
    ::testing::AssertionResult Shows(int x, int y, Rgb want, int tolerance = 3) const {
        const Rgb got = At(x, y);
        if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
            std::abs(got.b - want.b) <= tolerance) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "(" << x << ", " << y << ") shows " << got.r << " " << got.g << " " << got.b
               << ", not " << want.r << " " << want.g << " " << want.b;
    }
    // Edges one pixel across their stretch (1 x 8 above and below, 8 x 1 at the sides) and a
    // 1 x 1 centre.
    void OnePixelPieces() {
        for (int p : {resizable::top, resizable::bottom}) {
            Picture(std::string("piece") + resizable::kSuffixes[p], 1, 8,
                    [p](int, int) { return kPieceColours[p]; });
        }
        for (int p : {resizable::left, resizable::right}) {
            Picture(std::string("piece") + resizable::kSuffixes[p], 8, 1,
                    [p](int, int) { return kPieceColours[p]; });
        }
        Picture("piece_c", 1, 1, [](int, int) { return kTeal; });
    }
    // How many pixels of the whole screen show that colour.
    int Count(Rgb colour) const {
        int count = 0;
        for (std::uint32_t p : pixels_) {
            count += int((p >> 16) & 0xFF) == colour.r && int((p >> 8) & 0xFF) == colour.g &&
                     int(p & 0xFF) == colour.b;
        }
        return count;
    }

    std::vector<std::uint32_t> pixels_;
};

struct Spot {
    int x, y;
    Rgb colour;
};

TEST_F(NineSliceGl, ATiledCentreStartsFifteenInsideAndCutsItsLastColumnAndRowToTheArea) {
    // A 32 x 32 centre whose first row and column are white: each tile's corner shows.
    Picture("piece_c", 32, 32, [](int x, int y) { return x == 0 || y == 0 ? kWhite : kTeal; });
    win_resizable* frame = OpenFrame("w = 100, h = 60", AllPieces());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->scaled());
    Frame();
    const Spot spots[] = {
        // Corners at their own size, edges stretched between them (centre 84 x 44).
        {1, 1, kPieceColours[resizable::top_left]},
        {8, 7, kPieceColours[resizable::top]},
        {91, 7, kPieceColours[resizable::top]},
        {98, 1, kPieceColours[resizable::top_right]},
        {1, 8, kPieceColours[resizable::left]},
        {7, 51, kPieceColours[resizable::left]},
        {92, 30, kPieceColours[resizable::right]},
        {1, 58, kPieceColours[resizable::bottom_left]},
        {50, 52, kPieceColours[resizable::bottom]},
        {99, 59, kPieceColours[resizable::bottom_right]},
        // Between the borders (8) and the tiles' inset (15) nothing is drawn.
        {10, 30, kBackground},
        {50, 10, kBackground},
        // The area 70 x 30 from (15, 15): three columns at 15, 47 and 79, one row.
        {15, 30, kWhite},
        {16, 30, kTeal},
        {47, 30, kWhite},
        {79, 30, kWhite},
        {80, 16, kTeal},
        {50, 15, kWhite},
        // The last column draws 6 x 30 of the picture, the others 32 x 30.
        {84, 44, kTeal},
        {85, 30, kBackground},
        {46, 44, kTeal},
        {46, 45, kBackground},
        {84, 45, kBackground},
    };
    for (const Spot& spot : spots) {
        EXPECT_TRUE(Shows(spot.x, spot.y, spot.colour));
    }
    // The piece windows were placed once and are hidden: only the frame draws them.
    EXPECT_EQ(frame->frame().part_get(resizable::bottom_right)->GetRect(),
              KS50::TRect(92, 52, 100, 60));
    EXPECT_EQ(frame->frame().part_get(resizable::centre)->GetRect(), KS50::TRect(8, 8, 92, 52));
    for (int p = 0; p < resizable::piece_count; ++p) {
        EXPECT_FALSE(frame->frame().part_get(resizable::piece(p))->HasFlags(KS50::kWindowVisible));
    }
}

TEST_F(NineSliceGl, AScaledCentreStretchesItsTopLeftNineByNinePixelsOverTheCentre) {
    // 10 x 10, red rising by 20 a column and green by 20 a row: the filtered picture reads
    // back, anywhere, how far into it the pixel sampled.
    Picture("piece_c", 10, 10, [](int x, int y) { return Rgb{20 * x, 20 * y, 0}; });
    // Borders of 8 around a 50 x 40 centre.
    win_resizable* frame = OpenFrame("w = 66, h = 56, scaled = true", AllPieces());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->scaled());
    EXPECT_EQ(frame->frame().centre_width(), 50);
    EXPECT_EQ(frame->frame().centre_height(), 40);
    Frame();
    // Pixel i of the centre samples texel column (i + 0.5) * 9/50 (the picture's first nine
    // columns over 50 pixels), between texel centres; stretching all ten would read 20 more
    // at the right end. Likewise down, 9/40.
    const auto ramp = [](int pixel, float texels_per_pixel) {
        return int(std::lround(20.0f * ((float(pixel) + 0.5f) * texels_per_pixel - 0.5f)));
    };
    for (int i : {5, 25, 45}) {
        for (int j : {5, 20, 35}) {
            const Rgb want = {ramp(i, 9.0f / 50.0f), ramp(j, 9.0f / 40.0f), 0};
            EXPECT_TRUE(Shows(8 + i, 8 + j, want));
        }
    }
    EXPECT_TRUE(Shows(30, 4, kPieceColours[resizable::top]));
    EXPECT_TRUE(Shows(62, 30, kPieceColours[resizable::right]));
}

TEST_F(NineSliceGl, WithoutAWidthThePiecesStayWhereTheDescriptionPutThemAndOnlyCornersShow) {
    Picture("piece_c", 8, 8, [](int, int) { return kTeal; });
    // No "w": the window grows to hold its pieces (24 x 24) but the frame has no size, so
    // nothing is laid out, and the edges and centre (sized by the layout) have no size.
    win_resizable* frame = OpenFrame("h = 24, fit = true, scaled = true", AllPieces());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 24);
    EXPECT_EQ(frame->frame().part_get(resizable::bottom_right)->GetRect(),
              KS50::TRect(16, 16, 24, 24));
    Frame();
    EXPECT_TRUE(Shows(1, 1, kPieceColours[resizable::top_left]));
    EXPECT_TRUE(Shows(17, 1, kPieceColours[resizable::top_right]));
    EXPECT_TRUE(Shows(1, 17, kPieceColours[resizable::bottom_left]));
    EXPECT_TRUE(Shows(23, 23, kPieceColours[resizable::bottom_right]));
    for (int p : {resizable::top, resizable::left, resizable::right, resizable::bottom}) {
        EXPECT_EQ(Count(kPieceColours[p]), 0) << resizable::kSuffixes[p];
    }
    EXPECT_EQ(Count(kTeal), 0);
}

TEST_F(NineSliceGl, OnePixelPiecesStretchWhole) {
    OnePixelPieces();
    win_resizable* frame = OpenFrame("w = 40, h = 30, scaled = true", AllPieces());
    ASSERT_NE(frame, nullptr);
    Frame();
    // Borders: left and right 8 wide, top and bottom 8 high (from the pieces' windows).
    const Spot spots[] = {
        {8, 2, kPieceColours[resizable::top]},
        {31, 7, kPieceColours[resizable::top]},
        {20, 25, kPieceColours[resizable::bottom]},
        {2, 8, kPieceColours[resizable::left]},
        {6, 21, kPieceColours[resizable::left]},
        {35, 15, kPieceColours[resizable::right]},
        {8, 8, kTeal},
        {31, 21, kTeal},
    };
    for (const Spot& spot : spots) {
        EXPECT_TRUE(Shows(spot.x, spot.y, spot.colour));
    }
    EXPECT_EQ(Count(kPieceColours[resizable::top]), 24 * 8);
}

TEST_F(NineSliceGl, PiecesLeftNoRoomDrawNothing) {
    OnePixelPieces();
    // A frame exactly as large as its borders leaves the edges and the centre no room.
    win_resizable* frame = OpenFrame("w = 16, h = 16, scaled = true", AllPieces());
    ASSERT_NE(frame, nullptr);
    Frame();
    for (int p : {resizable::top, resizable::left, resizable::right, resizable::bottom}) {
        EXPECT_EQ(Count(kPieceColours[p]), 0) << resizable::kSuffixes[p];
    }
    EXPECT_EQ(Count(kTeal), 0);
    EXPECT_EQ(Count(kPieceColours[resizable::bottom_right]), 64);
}

TEST_F(NineSliceGl, AMissingPieceHasNoBorderAndAPieceThatIsNoImageHasNoPicture) {
    Picture("piece_c", 8, 8, [](int, int) { return kTeal; });
    std::string pieces;
    for (int p = 0; p < resizable::piece_count; ++p) {
        if (p == resizable::left) {
            continue;  // left out
        }
        if (p == resizable::right) {
            pieces += "  Text{ name = 'piece_r', x = 16, y = 8, w = 8, h = 8 },\n";
            continue;
        }
        pieces += Piece(p, 8 * (p % 3), 8 * (p / 3));
    }
    win_resizable* frame = OpenFrame("w = 50, h = 40, scaled = true", pieces);
    ASSERT_NE(frame, nullptr);
    Frame();
    // The centre starts at the frame's left side (no left border) and ends 8 short of its
    // right side, where the text window holds a place but shows nothing.
    EXPECT_EQ(frame->frame().centre_width(), 42);
    EXPECT_TRUE(Shows(0, 20, kTeal));
    EXPECT_TRUE(Shows(41, 20, kTeal));
    EXPECT_TRUE(Shows(42, 20, kBackground));
    EXPECT_TRUE(Shows(49, 20, kBackground));
    EXPECT_EQ(frame->frame().part_get(resizable::right)->GetRect(), KS50::TRect(42, 8, 50, 32));
    EXPECT_EQ(frame->frame().part_get(resizable::left), nullptr);
}

TEST_F(NineSliceGl, AFadeReachesEveryPieceOfAFrameInsideTheFadingWindow) {
    Picture("piece_c", 32, 32, [](int, int) { return kWhite; });
    win_resizable* frame = Open(
        "win_fx{ name = 'dialog', x = 0, y = 0, w = 128, h = 96,\n"
        "  effects = { { type = 'fade_in', fading_time = 2 } },\n"
        "  win_resizable{ name = 'frame', x = " +
        std::to_string(kLeft) + ", y = " + std::to_string(kTop) +
        ", w = 100, h = 60, prefix = 'piece', scaled = true,\n" + AllPieces() + "} }()\n");
    ASSERT_NE(frame, nullptr);
    for (int i = 0; i < 4; ++i) {
        Frame(250);  // half-way through the fade after one second
    }
    EXPECT_FLOAT_EQ(frame->frame().alpha_get(), 0.5f);
    // A spot inside each piece, in piece order.
    const int centres[resizable::piece_count][2] = {{4, 4},   {50, 4}, {96, 4},  {4, 30}, {50, 30},
                                                    {96, 30}, {4, 56}, {50, 56}, {96, 56}};
    for (int p = 0; p < resizable::piece_count; ++p) {
        const Rgb full = p == resizable::centre ? kWhite : kPieceColours[p];
        const Rgb half = {full.r / 2, full.g / 2, full.b / 2};
        EXPECT_TRUE(Shows(centres[p][0], centres[p][1], half, 4)) << resizable::kSuffixes[p];
    }
    for (int i = 0; i < 5; ++i) {
        Frame(250);
    }
    EXPECT_TRUE(Shows(4, 4, kPieceColours[resizable::top_left]));
    EXPECT_TRUE(Shows(50, 30, kWhite));
}

TEST_F(NineSliceGl, AlphaSetChildReachesTheFrameOfAResizableWindow) {
    Picture("piece_c", 8, 8, [](int, int) { return kTeal; });
    Open(
        "win_fx{ name = 'dialog', x = 0, y = 0, w = 128, h = 96,\n"
        "  win_resizable{ name = 'frame', x = 10, y = 10, w = 40, h = 40, prefix = 'piece',\n" +
        AllPieces() + "} }()\n");
    auto* dialog = static_cast<win_base*>(scripted_->screen->FindChild("dialog", -1));
    ASSERT_NE(dialog, nullptr);
    dialog->alpha_set_child("frame", 0.25f);
    auto* frame = static_cast<win_resizable*>(scripted_->screen->FindChild("frame", -1));
    EXPECT_FLOAT_EQ(frame->frame().alpha_get(), 0.25f);
    // The piece windows are images: they take an alpha of their own, the frame's stays.
    dialog->alpha_set_child("piece_tl", 0.75f);
    EXPECT_FLOAT_EQ(frame->frame().alpha_get(), 0.25f);
    EXPECT_FLOAT_EQ(
        static_cast<KS50::TImage*>(frame->frame().part_get(resizable::top_left))->GetAlpha(),
        0.75f);
}

TEST_F(NineSliceGl, TheDemoFrameSetFramesAPanelMadeByFramedPanel) {
    // The demo's frame script and its nine pieces, as the game finds them.
    const std::filesystem::path demo =
        std::filesystem::path(KS50_TEST_DATA).parent_path().parent_path() / "assets/windows/frame";
    std::filesystem::create_directories(root_ + "/assets/windows/frame");
    for (const auto& entry : std::filesystem::directory_iterator(demo)) {
        std::filesystem::copy_file(
            entry.path(), root_ + "/assets/windows/frame/" + entry.path().filename().string());
    }
    KS50::ClearFileIndex();
    KS50::IndexFolder((root_ + "/assets").c_str(), "");
    scripted_->script->DoLuaString(
        "ReadFile('windows/frame/frame.lua')\n"
        "FramedPanel('panel', 10, 10, 100, 80)()\n");
    auto* panel = static_cast<win_resizable*>(scripted_->screen->FindChild("panel", -1));
    ASSERT_NE(panel, nullptr) << LogText();
    ASSERT_TRUE(panel->IsKindOf(win_resizable::ClassId()));
    Frame();
    const Rgb rim = {60, 42, 24};
    const Rgb wood = {150, 108, 64};
    const Rgb paper = {236 * 240 / 255, 224 * 240 / 255, 196 * 240 / 255};  // a little see-through
    EXPECT_TRUE(Shows(1, 1, rim));
    EXPECT_TRUE(Shows(98, 78, rim));
    // 32-pixel borders leave the centre 36 x 16.
    EXPECT_TRUE(Shows(50, 2, wood));
    EXPECT_TRUE(Shows(2, 40, wood));
    EXPECT_TRUE(Shows(50, 40, paper, 4));
}

}  // namespace
