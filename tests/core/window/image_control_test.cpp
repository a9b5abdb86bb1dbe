/*
 * Checks how a scripted image window derives its size, scale, opaque flag and drawing from its
 * picture. The tests register fake pictures with the dialog, build a window from script
 * attributes, then read the window back or inspect the draws its picture recorded. Pictures must
 * be registered before the window that names them is built. Windows made in one test share a
 * single name, so making the next one destroys the last, and a pointer to the earlier one must not
 * be used afterwards.
 */
#include "core/window/image_control.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/window/controls_fixture.h"

namespace KS50 {
namespace {

using test::TControlDialog;

// Destroys the previous window of this name and flushes the pending destroys before building, so
// that the lookup at the end can only find the new one. The attributes are pasted into the script
// as Lua text, so expressions work in them too.
TImage* MakeImage(TControlDialog& dialog, const std::string& attributes) {
    dialog.Run("DestroyWindow('picture')");
    dialog.manager.FlushPendingDestroys();
    dialog.Run("Bitmap{ name = 'picture', " + attributes + " }()");
    return CastToImage(dialog.Find("picture"));
}

// Autoscale fits the display's width: 1024 / 800 = 1.28, which makes 600 into 768. The tall
// picture grows to 1000 * 1.28 = 1280, past the display's 768, because height plays no part. An
// explicit scale wins over autoscale, and a turn swaps the sides after scaling, 150 x 75 becoming
// 75 x 150.
TEST(ImageControl, TheWindowTakesThePicturesScaledAndTurnedSize) {
    TControlDialog dialog;
    dialog.Picture("pic.png", 100, 50);
    dialog.Picture("big.png", 800, 600);
    dialog.Picture("tall.png", 800, 1000);
    struct Case {
        const char* attributes;
        int width, height;
        float scale;
    } cases[] = {
        {"image = 'pic.png'", 100, 50, 1},
        {"image = 'pic.png', scale = 1.5", 150, 75, 1.5f},
        {"image = 'pic.png', scale = 1.5, rotate = true", 75, 150, 1.5f},
        {"image = 'pic.png', scale = 0.25", 25, 13, 0.25f},  // 12.5 rounds up
        {"image = 'big.png', autoscale = true", 1024, 768, 1.28f},
        {"image = 'tall.png', autoscale = true", 1024, 1280, 1.28f},  // the width decides
        {"image = 'big.png', autoscale = true, scale = 0.5", 400, 300, 0.5f},
        {"w = 30, h = 20", 30, 20, 1},  // no picture: the description's size stays
    };
    for (const auto& c : cases) {
        TImage* image = MakeImage(dialog, c.attributes);
        ASSERT_NE(image, nullptr) << c.attributes;
        EXPECT_EQ(image->GetWidth(), c.width) << c.attributes;
        EXPECT_EQ(image->GetHeight(), c.height) << c.attributes;
        EXPECT_FLOAT_EQ(image->GetScale(), c.scale) << c.attributes;
    }
}

// A platform that reports no size scales to the game's own 1024 x 768, not to nothing.
TEST(ImageControl, AutoscaleWithoutADisplaySizeUsesTheGamesOwn) {
    TControlDialog dialog;
    dialog.Picture("big.png", 800, 600);
    // Zero and negative sizes both count as unknown; the fallback width gives 1024 / 800 = 1.28
    // again.
    for (const int size : {0, -1}) {
        dialog.platform.displayWidth = size;
        dialog.platform.displayHeight = size;
        TImage* image = MakeImage(dialog, "image = 'big.png', autoscale = true");
        ASSERT_NE(image, nullptr);
        EXPECT_FLOAT_EQ(image->GetScale(), 1.28f) << size;
        EXPECT_EQ(image->GetWidth(), 1024) << size;
    }
}

// The options form part of the name a picture is looked up by: a question mark, then each option
// followed by a comma, alpha before mipmap. Only the three suffixed names are registered here, so
// a different order or a missing comma would not find the expected picture.
TEST(ImageControl, LoadOptionsAreAppendedToThePictureName) {
    TControlDialog dialog;
    auto both = dialog.Picture("pic.png?alpha,mipmap,", 8, 8, true);
    auto alpha = dialog.Picture("pic.png?alpha,", 8, 8, true);
    auto mipmap = dialog.Picture("pic.png?mipmap,", 8, 8);
    EXPECT_EQ(MakeImage(dialog, "image = 'pic.png', alpha = true, mipmap = true")->GetTexture(),
              both);
    EXPECT_EQ(MakeImage(dialog, "image = 'pic.png', alpha = true")->GetTexture(), alpha);
    EXPECT_EQ(MakeImage(dialog, "image = 'pic.png', mipmap = true")->GetTexture(), mipmap);
}

TEST(ImageControl, OpacityFollowsAlphaAndThePicture) {
    TControlDialog dialog;
    dialog.Picture("solid.png", 8, 8);
    dialog.Picture("clear.png", 8, 8, true);
    // The case with alpha = true asks for this suffixed name, so it needs its own entry beside the
    // plain one.
    dialog.Picture("clear.png?alpha,", 8, 8, true);
    dialog.Picture("mask.png", 8, 8);
    struct Case {
        const char* attributes;
        bool opaque;
    } cases[] = {
        {"image = 'solid.png'", true},
        {"image = 'clear.png'", false},
        {"image = 'clear.png', alpha = true", false},
        {"image = 'solid.png', mask = 'mask.png'", true},
        {"w = 10, h = 10", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeImage(dialog, c.attributes)->HasFlags(kWindowOpaque), c.opaque)
            << c.attributes;
    }
    struct AlphaCase {
        const char* attributes;
        float alpha;
        bool opaque;
    } alphaCases[] = {
        {"image = 'solid.png'", 0.5f, false},
        {"image = 'solid.png'", 1.0f, true},
        {"image = 'clear.png'", 1.0f, false},
        {"w = 10, h = 10", 1.0f, false},
    };
    for (const auto& c : alphaCases) {
        TImage* image = MakeImage(dialog, c.attributes);
        // Going through 0.5 first makes the following 1.0 a real change. Full alpha then restores
        // the flag for the solid picture only: the clear one stays see-through, and the window
        // without a picture, opaque when made, does not become opaque again.
        image->SetAlpha(0.5f);
        image->SetAlpha(c.alpha);
        EXPECT_EQ(image->HasFlags(kWindowOpaque), c.opaque) << c.attributes << " " << c.alpha;
    }
}

TEST(ImageControl, DrawsThePictureFromItsCornerMirroredAndTurnedAsAsked) {
    TControlDialog dialog;
    auto picture = dialog.Picture("pic.png", 100, 50);
    TImage* image = MakeImage(dialog, "image = 'pic.png', hflip = true, vflip = true");
    image->SetAlpha(0.25f);
    image->Draw();
    ASSERT_EQ(picture->draws.size(), 1u);
    EXPECT_EQ(picture->draws[0].flags, kImageMirrorX | kImageMirrorY | kDrawHotSpot);
    EXPECT_FLOAT_EQ(picture->draws[0].alpha, 0.25f);

    // Turned, the picture's corners land on the window's own rectangle.
    image = MakeImage(dialog, "image = 'pic.png', rotate = true, scale = 2");
    // Both windows draw the same picture object, so the first draw is dropped to leave the turned
    // one at index 0.
    picture->draws.clear();
    image->Draw();
    ASSERT_EQ(picture->draws.size(), 1u);
    const TMat3& turn = picture->draws[0].transform;
    const TVec2 topLeft = turn.TransformPoint(TVec2(0, 0));
    const TVec2 bottomRight = turn.TransformPoint(TVec2(100, 50));
    // Taking the minimum and maximum accepts a quarter turn either way. At scale 2 the 100 x 50
    // picture must cover a window 100 wide and 200 high, starting at 0, 0.
    EXPECT_NEAR(std::min(topLeft.x, bottomRight.x), 0, 1e-3);
    EXPECT_NEAR(std::max(topLeft.x, bottomRight.x), image->GetWidth(), 1e-3);
    EXPECT_NEAR(std::min(topLeft.y, bottomRight.y), 0, 1e-3);
    EXPECT_NEAR(std::max(topLeft.y, bottomRight.y), image->GetHeight(), 1e-3);
}

}  // namespace
}  // namespace KS50

namespace KS50 {
namespace {

// A scale no window size can come from: NaN is no scale, others are held to what a screen
// can show.
TEST(ImageControl, ScalesNoSizeCanComeFromAreRefusedOrHeld) {
    // The limits are 0 and 256: 1e10 is held to 256, giving 100 * 256 = 25600 by 12800, and
    // negative scales are held to 0. NaN falls back to 1, which leaves the picture's own 100 x 50.
    TControlDialog dialog;
    dialog.Picture("pic.png", 100, 50);
    struct Case {
        const char* scale;
        int width, height;
        float kept;
    } cases[] = {
        {"0/0", 100, 50, 1},         {"1/0", 25600, 12800, 256}, {"-1/0", 0, 0, 0},
        {"1e10", 25600, 12800, 256}, {"-1e10", 0, 0, 0},         {"-2", 0, 0, 0},
    };
    for (const auto& c : cases) {
        TImage* image = MakeImage(dialog, std::string("image = 'pic.png', scale = ") + c.scale);
        ASSERT_NE(image, nullptr) << c.scale;
        EXPECT_EQ(image->GetWidth(), c.width) << c.scale;
        EXPECT_EQ(image->GetHeight(), c.height) << c.scale;
        EXPECT_FLOAT_EQ(image->GetScale(), c.kept) << c.scale;
        // The same scale handed over by a script.
        MakeImage(dialog, "image = 'pic.png'");
        dialog.Run(std::string("SetBitmap('picture', 'pic.png', ") + c.scale + ")");
        // The rebuild above destroyed the window this pointer referred to, so it has to be looked
        // up again by name.
        image = CastToImage(dialog.Find("picture"));
        ASSERT_NE(image, nullptr) << c.scale;
        EXPECT_EQ(image->GetWidth(), c.width) << c.scale;
        EXPECT_FLOAT_EQ(image->GetScale(), c.kept) << c.scale;
    }
}

}  // namespace
}  // namespace KS50
