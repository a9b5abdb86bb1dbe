/*
 * Turns a texture name into pixels on a device texture. LoadImage reads the options into flags,
 * finds the files through ResolveFileName, decodes the image, merges a mask into its alpha and
 * uploads the result. Decoded buffers live in TDecodedImage, whose destructor frees them on the
 * early returns. Flags are set while the options are read, so a load that fails later leaves them
 * changed.
 */
#include "core/render/texture_loading.h"

#include <algorithm>
#include <cstdint>

#include "core/debug/log.h"
#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/render/texture_data.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "core/thread/mutex.h"

namespace KS50 {

namespace {

const char* const kImageExtensions[] = {".pvr", ".jpg", ".png", ".jp2"};
constexpr const char* kMaskSuffix = ".mask.png";
constexpr const char* kMaskOption = "mask=";

bool Contains(const TString& text, const char* part) {
    return text.Find(part) >= 0;
}

// The base before the first "?" and the option text from it on.
void SplitOptions(const TString& name, TString& base, TString& options) {
    const int question = name.FindChar('?');
    if (question < 0) {
        base = name;
        options = TString();
        return;
    }
    // The question mark stays with the options: "hero.png?slow" gives "hero.png" and "?slow", so
    // the two parts can simply be joined again.
    base = name.Substring(0, question);
    options = name.Substring(question);
}

// One decoded image and the file whose reader made it (its release function frees it).
struct TDecodedImage {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    TString file;

    TDecodedImage() = default;
    // The struct owns its buffer, so a copy would free the same pixels twice.
    TDecodedImage(const TDecodedImage&) = delete;
    TDecodedImage& operator=(const TDecodedImage&) = delete;
    ~TDecodedImage() { Free(); }

    void Free() {
        FreeImagePixels(pixels, file);
        pixels = nullptr;
    }
    // Hands the buffer to the caller; clearing the pointer keeps the destructor from freeing it.
    std::uint8_t* Take() {
        std::uint8_t* taken = pixels;
        pixels = nullptr;
        return taken;
    }
};

// The mask's red channel becomes the image's alpha over the area both share.
void MergeMask(TDecodedImage& image, const TDecodedImage& mask, const TString& name,
               const TString& maskName) {
    const int width = std::min(image.width, mask.width);
    const int height = std::min(image.height, mask.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels are four bytes in the order blue, green, red, alpha, and each image is
            // indexed by its own width. For x 3, y 2, an image 10 wide writes byte 95 and a mask 8
            // wide supplies byte 78.
            image.pixels[(std::size_t(y) * image.width + x) * 4 + 3] =
                mask.pixels[(std::size_t(y) * mask.width + x) * 4 + 2];
        }
    }
    // Different sizes are reported but do not fail the load; pixels outside the shared area keep
    // the alpha they had.
    if (image.width != mask.width || image.height != mask.height) {
        Log(
            Format("ERROR: Attempting to merge two textures that don't have identical "
                   "dimensions! [%s][%s]",
                   name, maskName));
    }
}

bool ReadMask(const TString& file, TDecodedImage& mask) {
    // Set before reading, because the destructor releases the pixels by this file name.
    mask.file = file;
    if (Contains(file, ".png")) {
        return LoadPngImage(file, &mask.pixels, &mask.width, &mask.height, &mask.hasAlpha);
    }
    if (Contains(file, ".jpg")) {
        return LoadJpegImage(file, &mask.pixels, &mask.width, &mask.height);
    }
    return true;  // taken as read, with no pixels
}

}  // namespace

TString ResolveFileName(const TString& name) {
    TString base;
    TString options;
    SplitOptions(name, base, options);
    // An existing file without a known extension is refused here rather than tried again with an
    // extension added.
    if (FileExists(base)) {
        for (const char* extension : kImageExtensions) {
            if (Contains(base, extension)) {
                return name;
            }
        }
        return TString();
    }
    // For "ui/button?alpha" with just "ui/button.png" on disk, two candidates miss and the third
    // returns "ui/button.png?alpha".
    for (const char* extension : kImageExtensions) {
        const TString candidate = base + extension;
        if (FileExists(candidate)) {
            return candidate + options;
        }
    }
    return TString();
}

bool TTextureData::LoadImage(const TString& givenName, const TString& givenMaskName) {
    TString maskName = givenMaskName;
    bool hasMask = maskName.IsNotEmpty();
    bool noAlphaAsked = false;
    TString name = givenName;

    const int question = name.FindChar('?');
    if (question >= 0) {
        TString options = name.Substring(question);
        if (Contains(options, "slow") || Contains(options, "simple")) {
            Set(kTexSlow);
        }
        if (Contains(options, "norotate")) {
            Set(kTexNoRotate);
        }
        // This has to be tested before "alpha", which is also found inside "noalpha".
        if (Contains(options, "noalpha")) {
            Set(kTexAlpha, false);
            Set(kTexAlphaFromImage, false);
            noAlphaAsked = true;
        } else if (Contains(options, "alpha")) {
            Set(kTexAlpha);
            Set(kTexAlphaFromImage, false);
        }
        if (Contains(options, "mipmap")) {
            Set(kTexMipmap);
        }
        const int maskAt = options.Find(kMaskOption);
        if (maskAt >= 0) {
            // A mask needs alpha, so this option turns it on even after "noalpha", and it replaces
            // a mask name passed by the caller.
            Set(kTexAlpha);
            Set(kTexAlphaFromImage, false);
            // Five is the length of "mask=". In "?alpha,mask=m.png,slow" the option is found at 7,
            // the name starts at 12 and the comma is at 17, which gives "m.png".
            const int start = maskAt + 5;
            int end = options.FindFirstOf(",?", start);
            maskName = options.Substring(start, end < 0 ? -1 : end - start);
            hasMask = true;
        }
        name = name.Substring(0, question);
    }

    const TString file = ResolveFileName(name);
    if (file.IsEmpty()) {
        return false;
    }
    TString maskFile;
    if (hasMask) {
        maskFile = ResolveFileName(maskName);
        // A mask that was asked for but can't be found fails the load, unlike the companion mask
        // further down, which is optional.
        if (maskFile.IsEmpty()) {
            return false;
        }
    }

    TDecodedImage image;
    image.file = file;
    bool decoded = false;
    if (Contains(file, ".pvr")) {
        // The names are recorded here because this branch returns before the common code that sets
        // them.
        SetName(givenName);
        SetMaskName(maskFile);
        return LoadPvr(file, maskFile);
    } else if (Contains(file, ".png")) {
        decoded = LoadPngImage(file, &image.pixels, &image.width, &image.height, &image.hasAlpha);
        // The file decides about alpha only while this flag is set; the explicit alpha options
        // cleared it above.
        if (decoded && Has(kTexAlphaFromImage)) {
            Set(kTexAlpha, image.hasAlpha);
        }
    } else if (Contains(file, ".jpg")) {
        const int lastJpg = file.Find(".jpg", kStringReverse);
        // For "ui/a.jpg" the companion is "ui/a.mask.png". It is used only when no mask was named,
        // and "noalpha" keeps the alpha flag off even then.
        const TString companion = file.Substring(0, lastJpg) + kMaskSuffix;
        if (!hasMask && FileExists(companion)) {
            Set(kTexAlpha, !noAlphaAsked);
            maskFile = companion;
            hasMask = true;
        }
        decoded = LoadJpegImage(file, &image.pixels, &image.width, &image.height);
    } else if (Contains(file, ".jp2")) {
        decoded = LoadJp2Image(file, &image.pixels, &image.width, &image.height, &image.hasAlpha);
        if (decoded && Has(kTexAlphaFromImage)) {
            Set(kTexAlpha, image.hasAlpha);
        }
        Set(kTexKeepPixels);
    }
    // Also reached when no decoder matched the file name.
    if (!decoded) {
        return false;
    }

    TDecodedImage mask;
    if (hasMask) {
        if (!ReadMask(maskFile, mask)) {
            return false;
        }
        if (mask.pixels != nullptr) {
            MergeMask(image, mask, givenName, maskName);
        }
    }

    const int maxSide = GetMaxTextureSize();
    // With a limit of 2048, a 3000 by 500 image loads only if it is marked slow or the "autoslow"
    // setting marks it now.
    if ((image.width > maxSide || image.height > maxSide) && !Has(kTexSlow)) {
        if (!settings_flag("autoslow")) {
            return false;
        }
        Set(kTexSlow);
    }

    SetName(givenName);
    SetMaskName(maskFile);
    {
        // Making the device texture and filling it each take the renderer's lock, which a
        // frame holds while it draws: one hold for both waits for one frame, not two.
        TLock device(GetRendererMutex());
        if (!Create(image.width, image.height, false)) {
            // The load still counts as done when no device texture could be made; the upload and
            // the keeping of pixels are skipped.
            return true;
        }
        SetPixels(image.width, image.height, reinterpret_cast<const std::uint32_t*>(image.pixels));
    }
    if (Has(kTexKeepPixels)) {
        // Take empties the image, so it must come after the upload has read the pixels.
        KeepPixels(image.Take(), file);
    }
    return true;
}

}  // namespace KS50
