// PNG through libpng. Each call keeps its error state in its own libpng structures (libpng's
// per-structure jump buffer), so a read on the loader thread and a save on the main thread never
// share anything. Functions that set a jump point hold no object with a destructor.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/files/file.h"
#include "core/image/image_files.h"
#include "core/text/string.h"

namespace KS50 {

namespace {

// LoadPngImage consumes this many bytes and ReadPng reports the same number to libpng; the two
// must agree or chunk reading starts at the wrong place.
constexpr int kSignatureBytes = 8;
constexpr double kScreenGamma = 2.2;

// libpng requires that an error handler does not return; the jump lands at the setjmp of ReadPng
// or WritePng.
void PngError(png_structp png, png_const_charp /*message*/) {
    // Messages are not logged: a bad PNG is reported by the false result alone.
    png_longjmp(png, 1);
}

// Given explicitly because with a null handler libpng prints warnings to the console.
void PngWarning(png_structp, png_const_charp) {}

// libpng expects exactly the requested length, so a short read is an error. A truncated PNG
// therefore fails as a whole, unlike a truncated JPEG.
void ReadCallback(png_structp png, png_bytep data, png_size_t length) {
    TFile* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (FileRead(file, data, static_cast<int>(length)) != static_cast<int>(length)) {
        png_error(png, "Read Error");
    }
}

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
    TFile* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (FileWrite(file, data, static_cast<int>(length)) != static_cast<int>(length)) {
        png_error(png, "Write Error");
    }
}

// Does nothing but must exist: for a null flush function libpng falls back to its stdio version,
// which would treat the TFile as a FILE.
void FlushCallback(png_structp) {}

// What survives a jump back into ReadPng: everything is reached through this record, which
// lives in the caller's frame, so no local of ReadPng is relied on after a longjmp.
struct TPngRead {
    TFile* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
};

// Needs r.png and r.info already created and the signature already read. The transformations bring
// each PNG colour type to four bytes per pixel; LoadPngImage releases everything afterwards.
bool ReadPng(TPngRead& r) {
    if (setjmp(png_jmpbuf(r.png)) != 0) {
        return false;
    }
    png_set_read_fn(r.png, r.file, ReadCallback);
    png_set_sig_bytes(r.png, kSignatureBytes);
    png_read_info(r.png, r.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!IsImageSizeAcceptable(width, height)) {
        // Jumps to the setjmp above, as every png_error here does, so no code after it runs.
        png_error(r.png, "image too large");
    }
    if (bitDepth == 16) {
        png_set_strip_16(r.png);
    }
    // Turns palette entries into RGB and 1, 2 or 4-bit grey into 8 bits, so each channel is a full
    // byte from here on.
    if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8) {
        png_set_expand(r.png);
    }
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
        png_set_expand(r.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(r.png);
    }
    // Adds a fourth byte only where there is no alpha channel. Unlike png_set_add_alpha it leaves
    // the alpha bit of the colour type clear, so an opaque RGB file does not report alpha below.
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(r.png);
    double fileGamma = 0;
    if (png_get_gAMA(r.png, r.info, &fileGamma)) {
        // A file gamma of 0.45455 times 2.2 is about 1, which leaves the samples practically
        // unchanged; other values are corrected for the screen.
        png_set_gamma(r.png, kScreenGamma, fileGamma);
    }
    // Has to follow all the transformations: only now do the colour type and row length describe
    // the converted rows.
    png_read_update_info(r.png, r.info);
    // The transformed type tells: a transparency chunk became an alpha channel, whatever the
    // file's own colour type (palette, grey or RGB with a transparent colour).
    r.hasAlpha = (png_get_color_type(r.png, r.info) & PNG_COLOR_MASK_ALPHA) != 0;

    const std::size_t rowBytes = std::size_t(width) * 4;
    // libpng writes rows of its own computed length, so a mismatch would overrun the buffer. A
    // 100-pixel row must come to 400 bytes.
    if (png_get_rowbytes(r.png, r.info) != rowBytes) {
        png_error(r.png, "unexpected row length");
    }
    r.pixels = static_cast<std::uint8_t*>(std::calloc(rowBytes * height, 1));
    r.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (r.pixels == nullptr || r.rows == nullptr) {
        png_error(r.png, "Visual PNG: out of memory");
    }
    for (png_uint_32 row = 0; row < height; ++row) {
        r.rows[row] = r.pixels + row * rowBytes;
    }
    // Takes the table of all rows at once because an interlaced file visits rows more than once.
    png_read_image(r.png, r.rows);
    // Reads on to the end chunk, so a file that breaks off after its pixels still fails.
    png_read_end(r.png, nullptr);
    r.width = static_cast<int>(width);
    r.height = static_cast<int>(height);
    return true;
}

struct TPngWrite {
    TFile* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
};

// Writes 8-bit RGBA whatever the picture holds, with the fourth byte of each pixel stored as
// alpha. The row table stays in w for SavePngImage to free.
bool WritePng(TPngWrite& w) {
    if (setjmp(png_jmpbuf(w.png)) != 0) {
        return false;
    }
    png_set_write_fn(w.png, w.file, WriteCallback, FlushCallback);
    png_set_IHDR(w.png, w.info, w.width, w.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    // Swaps blue and red as rows are written; it must be set before the first row goes out.
    png_set_bgr(w.png);
    w.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * w.height));
    if (w.rows == nullptr) {
        png_error(w.png, "Visualpng: Out of memory");
    }
    for (int row = 0; row < w.height; ++row) {
        // Steps by rowBytes, so padding after the pixels of a row is passed over. The cast is for
        // libpng's row type.
        w.rows[row] = const_cast<png_bytep>(w.pixels + std::size_t(row) * w.rowBytes);
    }
    png_write_image(w.png, w.rows);
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool LoadPngImage(const TString& fileName, std::uint8_t** pixels, int* width, int* height,
                  bool* hasAlpha) {
    *pixels = nullptr;
    TPngRead r;
    r.file = FileOpen(fileName, 0);
    if (r.file == nullptr) {
        return false;
    }
    png_byte signature[kSignatureBytes];
    // Files that are too short or not PNG are turned away before any libpng structure exists, so
    // only the file has to be closed.
    if (FileRead(r.file, signature, kSignatureBytes) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        FileClose(r.file);
        return false;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (r.png != nullptr) {
        r.info = png_create_info_struct(r.png);
    }
    // The order of the tests matters: ReadPng uses r.png for its jump point at once and must not
    // be entered without it.
    bool ok = r.png != nullptr && r.info != nullptr && ReadPng(r);
    png_destroy_read_struct(r.png != nullptr ? &r.png : nullptr,
                            r.info != nullptr ? &r.info : nullptr, nullptr);
    // The row table and pixels were allocated here and not by libpng, so the destroy call leaves
    // them alone. The table goes in every case, the pixels only on failure.
    std::free(r.rows);
    FileClose(r.file);
    if (!ok) {
        std::free(r.pixels);
        return false;
    }
    *pixels = r.pixels;
    *width = r.width;
    *height = r.height;
    *hasAlpha = r.hasAlpha;
    return true;
}

bool SavePngImage(const TString& fileName, int width, int height, int rowBytes,
                  const std::uint8_t* pixels) {
    if (!IsSavableImage(width, height, rowBytes, pixels)) {
        return false;
    }
    TPngWrite w;
    w.file = FileOpen(fileName, 1);
    if (w.file == nullptr) {
        return false;
    }
    w.pixels = pixels;
    w.width = width;
    w.height = height;
    w.rowBytes = rowBytes;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (w.png != nullptr) {
        w.info = png_create_info_struct(w.png);
    }
    bool ok = w.png != nullptr && w.info != nullptr && WritePng(w);
    // Also releases the info structure. It comes before FileClose because the structure still
    // refers to the file.
    png_destroy_write_struct(w.png != nullptr ? &w.png : nullptr,
                             w.info != nullptr ? &w.info : nullptr);
    std::free(w.rows);
    FileClose(w.file);
    return ok;
}

// Pairs with the calloc in ReadPng, so delete[] would be wrong here.
void FreePngPixels(std::uint8_t* pixels) {
    std::free(pixels);
}

}  // namespace KS50
