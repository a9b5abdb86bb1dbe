/*
 * Checks how draw parameters become a transform and how GetQuadCorners combines them with a
 * texture's size to give a quad's corners and texture coordinates. The other tests pin the answers
 * of the shared null texture and of texture creation with no data factory. SetNoFlipCenter and
 * SetTextureDataFactory set state outside any one texture, so they are called before the step that
 * depends on them.
 */
#include "core/render/texture.h"

#include <gtest/gtest.h>

#include "core/render/surface_texture.h"
#include "tests/core/render/sized_texture.h"

namespace KS50 {
namespace {

using testing_render::TSizedTexture;

TEST(TDrawParams, ScaleOnlyWhenNotOneAndPositionAsTranslation) {
    const TDrawParams one(TVec2(3, 4), 0.5f, 1.0f, 0);
    EXPECT_EQ(one.transform, TMat3(1, 0, 0, 0, 1, 0, 3, 4, 1));
    // Scale 2 lands on the first two diagonal elements only; the translation stays (3, 4), not (6,
    // 8).
    const TDrawParams two(TVec2(3, 4), 0.5f, 2.0f, kDrawHotSpot);
    EXPECT_EQ(two.transform, TMat3(2, 0, 0, 0, 2, 0, 3, 4, 1));
    EXPECT_EQ(two.blendMode, -1);
    EXPECT_EQ(two.flags, kDrawHotSpot);
    EXPECT_FLOAT_EQ(two.tint.w, 1.0f);
}

TEST(TTexture, QuadCornersAndTextureCoordinates) {
    struct Case {
        const char* what;
        int flags;
        TRect source;
        float scale;
        // Corners keep their order around the image, so a mirror shows as exchanged coordinates
        // while the uv pair stays the same. The uv pair holds just the two opposite corners of the
        // source area.
        TVec2 corners[4];
        TVec2 uv[2];
    };
    const TVec2 whole[2] = {TVec2(0, 0), TVec2(1, 1)};
    // The source rect {10, 5, 30, 25} on 100 by 50 gives uv 10/100, 5/50 and 30/100, 25/50, and a
    // 20 by 20 quad. The turned 20 by 10 source has each centred corner (x, y) moved to (-y, x),
    // so (-10, -5) becomes (5, -10). Mirroring about the origin negates x, turning -10..90 into
    // 10..-90; in place, the same two edges trade sides.
    const Case cases[] = {
        {"centred", 0, {}, 1, {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}, {whole[0], whole[1]}},
        {"hot spot",
         kDrawHotSpot,
         {},
         1,
         {{-10, -5}, {90, -5}, {90, 45}, {-10, 45}},
         {whole[0], whole[1]}},
        {"source rect",
         kDrawSourceRect,
         {10, 5, 30, 25},
         1,
         {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}},
         {{0.1f, 0.1f}, {0.3f, 0.5f}}},
        {"source turned",
         kDrawSourceRect | kDrawSourceRotated,
         {0, 0, 20, 10},
         1,
         {{5, -10}, {5, 10}, {-5, 10}, {-5, -10}},
         {{0, 0}, {0.2f, 0.2f}}},
        {"mirror x about the origin",
         kDrawMirrorX | kDrawHotSpot,
         {},
         1,
         {{10, -5}, {-90, -5}, {-90, 45}, {10, 45}},
         {whole[0], whole[1]}},
        {"mirror x in place",
         kDrawMirrorX | kDrawHotSpot | kDrawMirrorInPlace,
         {},
         1,
         {{90, -5}, {-10, -5}, {-10, 45}, {90, 45}},
         {whole[0], whole[1]}},
        {"mirror y about the origin",
         kDrawMirrorY | kDrawHotSpot,
         {},
         1,
         {{-10, 5}, {90, 5}, {90, -45}, {-10, -45}},
         {whole[0], whole[1]}},
        {"mirror y in place",
         kDrawMirrorY | kDrawHotSpot | kDrawMirrorInPlace,
         {},
         1,
         {{-10, 45}, {90, 45}, {90, -5}, {-10, -5}},
         {whole[0], whole[1]}},
        {"scaled and placed",
         0,
         {},
         2,
         {{0, 150}, {200, 150}, {200, 250}, {0, 250}},
         {whole[0], whole[1]}},
    };
    TSizedTexture texture(100, 50);
    for (const Case& c : cases) {
        // Only the scaled case is moved: 100 by 50 doubled is 200 by 100, centred on (100, 200),
        // hence x 0..200 and y 150..250.
        const TVec2 position = c.scale == 2 ? TVec2(100, 200) : TVec2(0, 0);
        TDrawParams params(position, 1.0f, c.scale, c.flags);
        // Set for every case, so those without kDrawHotSpot also prove that the hot spot is
        // ignored unless the flag asks for it.
        params.hotSpot = TVec2(10, 5);
        params.sourceRect = c.source;
        TVec2 corners[4];
        TVec2 uv[2];
        texture.GetQuadCorners(params, corners, uv);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(corners[i].x, c.corners[i].x) << c.what << " corner " << i;
            EXPECT_FLOAT_EQ(corners[i].y, c.corners[i].y) << c.what << " corner " << i;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(uv[i].x, c.uv[i].x) << c.what << " uv " << i;
            EXPECT_FLOAT_EQ(uv[i].y, c.uv[i].y) << c.what << " uv " << i;
        }
    }
}

TEST(TTexture, NoFlipCenterMirrorsInPlaceEverywhere) {
    TSizedTexture texture(100, 50);
    TDrawParams params(TVec2(0, 0), 1.0f, 1.0f, kDrawMirrorX | kDrawHotSpot);
    params.hotSpot = TVec2(10, 5);
    TVec2 corners[4];
    SetNoFlipCenter(true);
    texture.GetQuadCorners(params, corners, nullptr);
    // Switched back before the checks, so that later tests don't inherit the setting.
    SetNoFlipCenter(false);
    // 90 and -10 match the in-place mirror although kDrawMirrorInPlace was not passed; about the
    // origin they would be 10 and -90.
    EXPECT_FLOAT_EQ(corners[0].x, 90);
    EXPECT_FLOAT_EQ(corners[1].x, -10);
}

TEST(TTexture, MaxTextureSizeIsFixed) {
    EXPECT_EQ(GetMaxTextureSize(), 2048);
    EXPECT_EQ(GetMaxTextureSize(), 2048);
}

TEST(TNullTexture, DrawsNothingAndAnswersAsATexture) {
    auto null = TNullTexture::Get();
    EXPECT_EQ(null, TNullTexture::Get());
    EXPECT_TRUE(null->IsKindOf(TTexture::ClassId()));
    EXPECT_TRUE(null->IsKindOf(TAsset::ClassId()));
    EXPECT_FALSE(null->IsKindOf(TSurfaceTexture::ClassId()));
    EXPECT_STREQ(null->GetClassName(), "TNullTexture");
    std::uint32_t* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(null->Lock(&bits, &pitch, kLockReadWrite));
    EXPECT_EQ(null->GetWidth(), 0);
    EXPECT_TRUE(null->IsNoRotate());
    EXPECT_FALSE(null->LoadData());
    EXPECT_EQ(AssetCastToTexture(null), null);
    EXPECT_FALSE(AssetCastToSurfaceTexture(null));
    // A plain TAsset is no texture, so the cast answers empty instead of a mistyped pointer.
    EXPECT_FALSE(AssetCastToTexture(std::make_shared<TAsset>()));
}

TEST(TSurfaceTexture, WithoutDeviceDataNothingIsMade) {
    SetTextureDataFactory(nullptr);
    EXPECT_FALSE(TTexture::CreateEmpty(8, 8, true, kEmptyManaged));
}

}  // namespace
}  // namespace KS50
