/*
 * Checks how a texture name turns into pixels: which file it resolves to, where its alpha comes
 * from, what its options change and when the load runs. A typical test writes small flat-coloured
 * images into the user folder, asks for a texture by name, then reads back its texels, flags, load
 * state or log lines. Flat colours and small sizes let a single texel or a width prove which file
 * or mask was used. PNG results are compared exactly, JPEG colours within a tolerance. Later tests
 * cover the loader's locks, a device reset during a load and a lost device.
 */
#include "core/render/texture_loading.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/assets/loader.h"
#include "core/image/image_files.h"
#include "core/render/surface_texture.h"
#include "tests/platform/textures/texture_fixture.h"

namespace KS50 {
namespace {

using testing_images::Bgra;
using testing_images::Channel;
using testing_images::MakeGradient;
using testing_images::TImage;

using testing_images::Plain;

// The save helpers take a bare file name and add the "user:" prefix themselves, while Load expects
// the full name with its prefix and options.
class TextureLoadingTest : public testing_textures::TTextureTest {
protected:
    void SavePng(const std::string& name, const TImage& image) {
        // The row pitch is given in bytes, four per pixel. A failed ASSERT here leaves only this
        // helper: the failure is recorded, but the calling test carries on.
        ASSERT_TRUE(SavePngImage(("user:" + name).c_str(), image.width, image.height,
                                 image.width * 4, image.Bytes()));
    }
    void SaveJpeg(const std::string& name, const TImage& image) {
        // JPEG is lossy even at quality 0.95, so tests that read colours back from such a file
        // must allow a small difference.
        ASSERT_TRUE(SaveJpegImage(("user:" + name).c_str(), 0.95f, image.width, image.height,
                                  image.width * 4, image.Bytes()));
    }
    // Loads now; empty when the load failed.
    std::shared_ptr<TSurfaceTexture> Load(const char* name) {
        return TSurfaceTexture::Create(name, true);
    }
};

TEST_F(TextureLoadingTest, ResolveFileNameTriesExtensionsInOrder) {
    SaveJpeg("logo.jpg", Plain(8, 8, Bgra(0, 0, 0, 255)));
    SavePng("logo.png", Plain(4, 4, Bgra(0, 0, 0, 255)));
    SavePng("only.png", Plain(4, 4, Bgra(0, 0, 0, 255)));
    // The file is written so that its case asks about one that exists, unlike "user:missing".
    WriteUserFile("notes.txt", "text");
    struct Case {
        const char* name;
        const char* expected;
    };
    // Options stay behind the extension that was found: "user:logo?alpha" becomes
    // "user:logo.jpg?alpha". A name that already has its extension keeps it, although logo.jpg
    // would win the search.
    const Case cases[] = {
        {"user:logo", "user:logo.jpg"},
        {"user:logo?alpha", "user:logo.jpg?alpha"},
        {"user:logo.png?slow", "user:logo.png?slow"},
        {"user:only", "user:only.png"},
        {"user:notes.txt", ""},
        {"user:missing", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveFileName(c.name), c.expected) << c.name;
    }
    // ".jpg" wins over ".png": the 8 x 8 picture is the one loaded.
    auto logo = Load("user:logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->GetWidth(), 8);
}

TEST_F(TextureLoadingTest, MissingNamesGiveNothingAndRegisterNothing) {
    EXPECT_FALSE(TTexture::Get("user:nothing"));
    // Asked again because a failed first request must not leave an entry that would answer the
    // second one.
    EXPECT_FALSE(TTexture::Get("user:nothing"));
    EXPECT_FALSE(manager_->FindAsset("user:nothing"));
    EXPECT_FALSE(TTexture::GetWithMask("user:nothing", "user:nothing"));
}

TEST_F(TextureLoadingTest, AlphaComesFromTheImageUnlessAnOptionSays) {
    SavePng("pic.png", Plain(4, 4, Bgra(10, 20, 30, 128)));
    struct Case {
        const char* name;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"user:pic.png", true},
        {"user:pic.png?noalpha", false},
        {"user:pic.png?alpha", true},
    };
    for (const Case& c : cases) {
        auto texture = Load(c.name);
        ASSERT_TRUE(texture) << c.name;
        EXPECT_EQ(texture->HasAlpha(), c.hasAlpha) << c.name;
    }
    auto texture = Load("user:pic.png?noalpha");
    // The stored alpha of 128 reads back as 255, while the three colour channels stay as they were
    // saved.
    EXPECT_EQ(Read(*texture).At(1, 1), Bgra(10, 20, 30, 255));
}

TEST_F(TextureLoadingTest, JpegTakesItsAlphaFromTheCompanionMask) {
    SaveJpeg("photo.jpg", Plain(16, 8, Bgra(200, 100, 50, 255)));
    TImage mask = Plain(16, 8, Bgra(0, 0, 0, 255));
    for (int x = 0; x < 16; ++x) {
        // Column 5 gets 5 * 16 = 80, and the last column 240, which still fits a byte. The other
        // rows keep red 0 and so become fully transparent.
        mask.At(x, 2) = Bgra(0, 0, x * 16, 255);  // red carries the alpha
    }
    SavePng("photo.mask.png", mask);
    auto texture = Load("user:photo.jpg");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->HasAlpha());
    EXPECT_EQ(texture->GetData()->GetMaskName(), "user:photo.mask.png");
    const TImage back = Read(*texture);
    // Alpha is compared exactly because the mask is a PNG; the blue below comes from the JPEG and
    // may be off by 3. That blue is still about 200 where alpha is 0, so merging does not multiply
    // colour by alpha.
    EXPECT_EQ(Channel(back.At(5, 2), 3), 80);
    EXPECT_EQ(Channel(back.At(5, 3), 3), 0);
    EXPECT_NEAR(Channel(back.At(5, 3), 0), 200, 3);

    // noalpha: the mask is still merged, the texture has no alpha.
    auto opaque = Load("user:photo.jpg?noalpha");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->HasAlpha());
}

TEST_F(TextureLoadingTest, MaskOptionNamesTheMaskAndOtherOptionsStillApply) {
    SaveJpeg("photo.jpg", Plain(8, 8, Bgra(200, 100, 50, 255)));
    SavePng("shade.png", Plain(8, 8, Bgra(0, 0, 64, 255)));
    // The comma ends the mask's name, so "mipmap" is read as an option of its own.
    auto texture = Load("user:photo.jpg?mask=user:shade.png,mipmap");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->HasAlpha());
    EXPECT_TRUE(texture->GetData()->Has(kTexMipmap));
    EXPECT_EQ(texture->GetData()->GetMaskName(), "user:shade.png");
    EXPECT_EQ(Channel(Read(*texture).At(3, 3), 3), 64);
    // A mask asked for by name is required: without it the load fails instead of giving an
    // unmasked texture.
    EXPECT_FALSE(Load("user:photo.jpg?mask=user:absent.png"));
}

TEST_F(TextureLoadingTest, AMaskOfAnotherSizeMergesTheCommonAreaAndSaysSo) {
    SavePng("wide.png", Plain(128, 32, Bgra(1, 2, 3, 255)));
    SavePng("square.png", Plain(64, 64, Bgra(0, 0, 77, 255)));
    auto texture = TSurfaceTexture::CreateMasked("user:wide.png", "user:square.png", true);
    ASSERT_TRUE(texture);
    const TImage back = Read(*texture);
    // The common area of 128 x 32 and 64 x 64 is 64 x 32. Texel (63, 31) is its last corner and
    // takes 77 from the mask; (64, 0) is the first column outside and keeps the picture's own 255.
    EXPECT_EQ(Channel(back.At(63, 31), 3), 77);
    EXPECT_EQ(Channel(back.At(64, 0), 3), 255);
    EXPECT_NE(LogText().find("ERROR: Attempting to merge two textures that don't have identical "
                             "dimensions! [user:wide.png][user:square.png]"),
              std::string::npos);
    // Registered under the name joined with its mask, and found there again.
    EXPECT_EQ(TTexture::GetWithMask("user:wide.png", "user:square.png"), texture);
    EXPECT_EQ(manager_->FindAsset("user:wide.png?mask=user:square.png"), texture);
}

TEST_F(TextureLoadingTest, OversizedImagesNeedAutoslow) {
    SavePng("strip.png", Plain(4096, 16, Bgra(1, 2, 3, 255)));
    EXPECT_FALSE(Load("user:strip.png"));
    // Clears the name, so that nothing left from the refused attempt can answer the request made
    // under the new setting.
    manager_->RemoveAsset("user:strip.png");
    TSettings::Set("autoslow", "1");
    auto texture = Load("user:strip.png");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->IsSlow());
    // The full width is kept: the image is marked slow, not scaled down.
    EXPECT_EQ(texture->GetWidth(), 4096);
}

TEST_F(TextureLoadingTest, CreateFindsTheLiveTextureAndNoqueueWaitsForUse) {
    SavePng("pic.png", Plain(6, 3, Bgra(1, 2, 3, 4)));
    // Holding this pointer keeps the texture alive, which is what lets the next requests find the
    // same object.
    auto first = TSurfaceTexture::Create("user:pic.png", false);
    auto second = TSurfaceTexture::Create("user:pic.png", false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(TTexture::Get("user:pic.png"), first);

    auto lazy = TSurfaceTexture::Create("user:pic.png?noqueue", false);
    ASSERT_TRUE(lazy);
    EXPECT_FALSE(manager_->FindAsset("user:pic.png?noqueue"));
    // The state has to be checked before GetWidth, since asking for the width is itself what
    // starts the load.
    EXPECT_EQ(lazy->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(lazy->GetWidth(), 6);  // loads on first use
    EXPECT_EQ(lazy->GetLoadState(), kAssetLoaded);
}

TEST_F(TextureLoadingTest, SavingAnUnloadedTextureLoadsItWithoutDeadlock) {
    // Save holds the renderer's lock (here its stand-in) while it waits for the load, and the
    // load needs that lock for the device texture.
    SavePng("pic.png", Plain(6, 3, Bgra(1, 2, 3, 4)));
    auto lazy = TSurfaceTexture::Create("user:pic.png?noqueue", false);
    ASSERT_EQ(lazy->GetLoadState(), kAssetNotLoaded);
    // A deadlock would show up as a test that never ends, not as a failed expectation.
    EXPECT_TRUE(lazy->Save("user:copy.png", 1.0f));
    EXPECT_EQ(lazy->GetLoadState(), kAssetLoaded);
}

TEST_F(TextureLoadingTest, ALoadOverlappingADeviceResetIsDoneAgain) {
    SavePng("pic.png", Plain(4, 4, Bgra(5, 6, 7, 255)));
    TLoader* loader = manager_->GetLoader();
    loader->GetWorkLock().Lock();  // the loader cannot start until the reset flag is up
    auto texture = TSurfaceTexture::Create("user:pic.png", false);
    // The flag goes up while the work lock is held, so the queued load is certain to run into the
    // reset. The wait below needs both conditions: the queue alone may be non-empty before the
    // load has started, and the width alone is set while it is still running.
    loader->SetDeviceReset(true);
    loader->GetWorkLock().Unlock();
    // The image size is set inside the load; the asset is put back after it.
    while (texture->GetData()->GetWidth() == 0 || loader->GetQueueLength() == 0) {
        std::this_thread::yield();
    }
    // Put back unloaded; the next request loads it for real.
    EXPECT_EQ(texture->GetLoadState(), kAssetNotLoaded);
    texture->LoadNow();
    EXPECT_EQ(texture->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(Read(*texture).At(3, 3), Bgra(5, 6, 7, 255));
}

TEST_F(TextureLoadingTest, Jp2TexturesKeepTheirPixelsAcrossALostDevice) {
    // The largest sample is 15 * 8 + 2 * 16 + 7 = 159, so the values never wrap and differ between
    // neighbouring pixels.
    testing_images::WriteJp2(UserPath("art.jp2"), OPJ_CODEC_JP2, 16, 8, 3, 8, OPJ_CLRSPC_SRGB,
                             [](int c, int x, int y) { return (x * 8 + c * 16 + y) & 0xFF; });
    SavePng("plain.png", Plain(4, 4, Bgra(9, 8, 7, 255)));
    auto art = Load("user:art");
    auto plain = Load("user:plain.png");
    ASSERT_TRUE(art);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(art->GetData()->Has(kTexKeepPixels));
    // Must be read before the device is lost, as the reference for the rebuilt texture.
    const TImage before = Read(*art);

    LoseAndResetDevice();
    // The JPEG-2000 texture is rebuilt from its kept pixels; the PNG is read again from its file.
    EXPECT_EQ(Read(*art).pixels, before.pixels);
    // Only the PNG is asked to load again; the JPEG-2000 texture above has to be readable straight
    // after the reset.
    plain->EnsureLoaded();
    EXPECT_EQ(Read(*plain).At(2, 2), Bgra(9, 8, 7, 255));
}

TEST_F(TextureLoadingTest, SaveWritesPngAndJpegAndRefusesOtherNames) {
    auto texture = TTexture::CreateEmpty(12, 10, true, kEmptyManaged);
    const TImage image = MakeGradient(12, 10);
    Fill(*texture, image);
    EXPECT_FALSE(texture->Save("user:shot.bmp", 0.9f));
    EXPECT_NE(LogText().find("TSurfaceTexture::Save only supports .jpg and .png files"),
              std::string::npos);
    ASSERT_TRUE(texture->Save("user:shot.png", 0.9f));
    ASSERT_TRUE(texture->Save("user:shot.jpg", 0.9f));
    auto png = Load("user:shot.png");
    ASSERT_TRUE(png);
    // PNG keeps the gradient exactly, alpha included, so whole images are compared. For the JPEG
    // only the width is checked.
    EXPECT_EQ(Read(*png).pixels, image.pixels);
    auto jpeg = Load("user:shot.jpg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->GetWidth(), 12);
}

TEST_F(TextureLoadingTest, PvrNamesAreRefusedWithALogLine) {
    // The file must exist for "user:chip" to resolve to it; the log line below carries the
    // resolved name, extension included.
    WriteUserFile("chip.pvr", "PVR!");
    EXPECT_FALSE(Load("user:chip"));
    EXPECT_NE(LogText().find("PVR textures can not be loaded on devices other than iPhone. "
                             "Color = user:chip.pvr"),
              std::string::npos);
}

}  // namespace
}  // namespace KS50
