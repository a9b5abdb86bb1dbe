// Image files: PNG, JPEG and JPEG-2000 read, PNG and JPEG written, always through the
// framework's file layer so that images come from the assets folder, packs and memory alike.
//
// Every reader delivers the same buffer: width x height pixels of 4 bytes, rows top to bottom
// without gaps, bytes blue, green, red, alpha. Each reader allocates in its own way; release a
// buffer with the release function of the reader that made it (`FreeImagePixels` chooses by
// file name). Every failure is a false result: a bad file never ends the program.
#pragma once

#include <cstdint>

namespace KS50 {

class TString;

// Images come from outside: a header may claim any size. Nothing larger is allocated.
constexpr int kMaxImageSide = 32768;
constexpr std::uint64_t kMaxImageBytes = 256ull * 1024 * 1024;

// Whether width x height x 4 bytes is a buffer we are willing to allocate.
bool IsImageSizeAcceptable(std::uint64_t width, std::uint64_t height);
// Whether the pixels handed to a save describe an image: some pixels, a size, and rows of at
// least width x 4 bytes.
bool IsSavableImage(int width, int height, int rowBytes, const std::uint8_t* pixels);

bool LoadPngImage(const TString& fileName, std::uint8_t** pixels, int* width, int* height,
                  bool* hasAlpha);
bool SavePngImage(const TString& fileName, int width, int height, int rowBytes,
                  const std::uint8_t* pixels);
void FreePngPixels(std::uint8_t* pixels);

// JPEG reading logs the library's messages (an empty file, a truncated one).
bool LoadJpegImage(const TString& fileName, std::uint8_t** pixels, int* width, int* height);
// Quality 0..1, written as quality x 100 truncated (0.755 gives 75).
bool SaveJpegImage(const TString& fileName, float quality, int width, int height, int rowBytes,
                   const std::uint8_t* pixels);
void FreeJpegPixels(std::uint8_t* pixels);

// JP2 files and bare JPEG-2000 code streams.
bool LoadJp2Image(const TString& fileName, std::uint8_t** pixels, int* width, int* height,
                  bool* hasAlpha);
void FreeJp2Pixels(std::uint8_t* pixels);

}  // namespace KS50
