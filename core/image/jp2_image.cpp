// JPEG-2000 through OpenJPEG: JP2 files and bare code streams, read through the framework's
// file layer. All state lives in the call.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/files/file.h"
#include "core/image/image_files.h"
#include "core/text/string.h"

namespace KS50 {

namespace {

constexpr OPJ_SIZE_T kStreamBufferBytes = 64 * 1024;
constexpr unsigned char kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                             0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr unsigned char kCodeStreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// A short read is passed on with its real length: with 1000 bytes left, a request for 65536
// returns 1000. A result of 0 or less becomes -1 cast to OPJ_SIZE_T, which is how OpenJPEG expects
// the end of the stream to be told.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* user) {
    const int got = FileRead(static_cast<TFile*>(user), buffer, static_cast<int>(count));
    return got > 0 ? static_cast<OPJ_SIZE_T>(got) : static_cast<OPJ_SIZE_T>(-1);
}

// Moves relative to the current position (seek mode 0) and returns the distance measured with
// FileTell, so the library learns how far the file really moved, not how far it was asked to.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    TFile* file = static_cast<TFile*>(user);
    const int before = FileTell(file);
    FileSeek(file, static_cast<int>(count), 0);
    return FileTell(file) - before;
}

// Seek mode 1 counts from the start of the file. Comparing the position afterwards turns a seek
// that landed elsewhere into OPJ_FALSE.
OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user) {
    TFile* file = static_cast<TFile*>(user);
    FileSeek(file, static_cast<int>(position), 1);
    return FileTell(file) == position ? OPJ_TRUE : OPJ_FALSE;
}

// Messages are dropped; a failure still shows in the OPJ_FALSE results that LoadJp2Image checks.
void Quiet(const char*, void*) {}

// Which codec the first bytes call for; -1 for neither.
int DetectCodec(TFile* file) {
    unsigned char head[12] = {};
    const int got = FileRead(file, head, sizeof(head));
    // Back to the start, because the codec has to read the signature bytes again itself.
    FileSeek(file, 0, 1);
    if (got >= 12 && std::memcmp(head, kJp2Signature, sizeof(kJp2Signature)) == 0) {
        return OPJ_CODEC_JP2;
    }
    // Four bytes are enough here, so a read too short for the JP2 test can still identify a code
    // stream.
    if (got >= 4 && std::memcmp(head, kCodeStreamSignature, sizeof(kCodeStreamSignature)) == 0) {
        return OPJ_CODEC_J2K;
    }
    return -1;
}

// One sample of a component at an image pixel, as an unsigned byte: signed samples are moved
// into the unsigned range, and precisions other than 8 bits are scaled to 8.
int SampleByte(const opj_image_comp_t& comp, OPJ_UINT32 x, OPJ_UINT32 y) {
    // Components may be stored at reduced resolution: with dx 2, image columns 4 and 5 both take
    // component column 2. A step of 0 counts as 1 to keep the division defined.
    const OPJ_UINT32 dx = comp.dx > 0 ? comp.dx : 1;
    const OPJ_UINT32 dy = comp.dy > 0 ? comp.dy : 1;
    // Where a component ends early its last column repeats: with dx 2 and comp.w 2, x 4 gives 2
    // and is held at 1. A comp.w or comp.h of 0 would wrap in the subtraction, so FillPixels asks
    // IsUsable first.
    const OPJ_UINT32 cx = std::min(x / dx, comp.w - 1);
    const OPJ_UINT32 cy = std::min(y / dy, comp.h - 1);
    long long value = comp.data[std::size_t(cy) * comp.w + cx];
    // Keeps the shift counts below from going negative or past the width of the value.
    const int precision = static_cast<int>(std::clamp<OPJ_UINT32>(comp.prec, 1, 31));
    if (comp.sgnd) {
        // For 8 bits this adds 128, so -128..127 becomes 0..255.
        value += 1ll << (precision - 1);
    }
    // A 12-bit 4095 is shifted right by 4 and gives 255; a 4-bit 15 is shifted left by 4 and gives
    // 240.
    if (precision > 8) {
        value >>= (precision - 8);
    } else {
        value <<= (8 - precision);
    }
    return static_cast<int>(std::clamp<long long>(value, 0, 255));
}

// An index of -1 stands for a component the image does not have and is simply not usable.
bool IsUsable(const opj_image_t* image, int index) {
    if (index < 0 || static_cast<OPJ_UINT32>(index) >= image->numcomps) {
        return false;
    }
    const opj_image_comp_t& comp = image->comps[index];
    return comp.data != nullptr && comp.w > 0 && comp.h > 0;
}

void FillPixels(const opj_image_t* image, std::uint8_t* pixels, OPJ_UINT32 width, OPJ_UINT32 height,
                bool* hasAlpha) {
    const bool grey = image->color_space == OPJ_CLRSPC_GRAY || image->numcomps < 3;
    // Bytes blue, green, red, alpha take the components blue, green, red, opacity.
    int sources[4];
    if (grey) {
        sources[0] = sources[1] = sources[2] = 0;
        sources[3] = image->numcomps >= 2 ? 1 : -1;
    } else {
        sources[0] = 2;
        sources[1] = 1;
        sources[2] = 0;
        sources[3] = image->numcomps >= 4 ? 3 : -1;
    }
    *hasAlpha = IsUsable(image, sources[3]);
    if (grey && !IsUsable(image, 0)) {
        return;  // the buffer stays all 0
    }
    for (int channel = 0; channel < 4; ++channel) {
        // A colour component without data leaves 0 in its channel and missing opacity gives 255,
        // while the other channels are still filled.
        const bool usable = IsUsable(image, sources[channel]);
        for (OPJ_UINT32 y = 0; y < height; ++y) {
            std::uint8_t* out = pixels + (std::size_t(y) * width) * 4 + channel;
            for (OPJ_UINT32 x = 0; x < width; ++x, out += 4) {
                if (usable) {
                    *out =
                        static_cast<std::uint8_t>(SampleByte(image->comps[sources[channel]], x, y));
                } else {
                    *out = channel == 3 ? 255 : 0;
                }
            }
        }
    }
}

}  // namespace

bool LoadJp2Image(const TString& fileName, std::uint8_t** pixels, int* width, int* height,
                  bool* hasAlpha) {
    *pixels = nullptr;
    TFile* file = FileOpen(fileName, 0);
    if (file == nullptr) {
        return false;
    }
    const int codecKind = DetectCodec(file);
    if (codecKind < 0) {
        FileClose(file);
        return false;
    }
    opj_stream_t* stream = opj_stream_create(kStreamBufferBytes, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(static_cast<OPJ_CODEC_FORMAT>(codecKind));
    opj_image_t* image = nullptr;
    bool ok = stream != nullptr && codec != nullptr;
    if (ok) {
        opj_stream_set_user_data(stream, file, nullptr);
        opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(file->GetSize()));
        opj_stream_set_read_function(stream, StreamRead);
        opj_stream_set_skip_function(stream, StreamSkip);
        opj_stream_set_seek_function(stream, StreamSeek);
        opj_set_error_handler(codec, Quiet, nullptr);
        opj_set_warning_handler(codec, Quiet, nullptr);
        opj_set_info_handler(codec, Quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // The chain stops at the first failure. The header comes first so that the size is judged
        // before opj_decode produces any samples, and the corners are compared before they are
        // subtracted because the unsigned difference would wrap.
        ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
             image != nullptr && image->x1 > image->x0 && image->y1 > image->y0 &&
             IsImageSizeAcceptable(image->x1 - image->x0, image->y1 - image->y0) &&
             opj_decode(codec, stream, image) && opj_end_decompress(codec, stream) &&
             image->numcomps > 0;
    }
    std::uint8_t* buffer = nullptr;
    if (ok) {
        const OPJ_UINT32 w = image->x1 - image->x0;
        const OPJ_UINT32 h = image->y1 - image->y0;
        // The trailing parentheses zero the buffer, which FillPixels relies on when it returns
        // early. Failed allocation gives null instead of an exception, so the cleanup below still
        // runs.
        buffer = new (std::nothrow) std::uint8_t[std::size_t(w) * h * 4]();
        ok = buffer != nullptr;
        if (ok) {
            FillPixels(image, buffer, w, h, hasAlpha);
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
        }
    }
    // Success and failure share this cleanup. The header may already have created the image when a
    // later step fails, so each pointer is tested by itself.
    if (image != nullptr) {
        opj_image_destroy(image);
    }
    if (codec != nullptr) {
        opj_destroy_codec(codec);
    }
    if (stream != nullptr) {
        opj_stream_destroy(stream);
    }
    // The stream was given no release function for its user data, so the file is still ours to
    // close, after the stream that refers to it is gone.
    FileClose(file);
    if (!ok) {
        return false;
    }
    *pixels = buffer;
    return true;
}

void FreeJp2Pixels(std::uint8_t* pixels) {
    delete[] pixels;
}

}  // namespace KS50
