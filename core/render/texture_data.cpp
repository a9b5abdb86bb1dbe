/*
 * Holds the device-independent part of texture data: ownership of one buffer of kept pixels, and
 * the installed factory that makes the data objects.
 */
#include "core/render/texture_data.h"

#include "core/debug/log.h"
#include "core/render/surface_texture.h"
#include "core/text/format.h"

namespace KS50 {

namespace {

TTextureDataFactory gFactory = nullptr;

}  // namespace

TTextureData::~TTextureData() {
    FreeKeptPixels();
}

bool TTextureData::LoadPvr(const TString& colorFile, const TString& alphaFile) {
    Log(Format(
        "PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
        colorFile, alphaFile));
    return false;
}

void TTextureData::KeepPixels(std::uint8_t* pixels, const TString& fileName) {
    // The old buffer must go first, since releasing it needs the file name that is overwritten
    // below.
    FreeKeptPixels();
    keptPixels_ = reinterpret_cast<std::uint32_t*>(pixels);
    keptPixelsFile_ = fileName;
}

void TTextureData::FreeKeptPixels() {
    if (keptPixels_ != nullptr) {
        FreeImagePixels(reinterpret_cast<std::uint8_t*>(keptPixels_), keptPixelsFile_);
        keptPixels_ = nullptr;
    }
}

void SetTextureDataFactory(TTextureDataFactory factory) {
    gFactory = factory;
}

std::unique_ptr<TTextureData> CreateTextureData() {
    // Callers must expect null while no factory is installed.
    return gFactory != nullptr ? gFactory() : nullptr;
}

}  // namespace KS50
